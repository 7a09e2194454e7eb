import QtQuick 2.12
import "../Common"

// The blue confirmation button.
Rectangle {
    id: root

    property alias text: label.text
    property bool enabled: true

    signal clicked()

    implicitWidth: KStyle.px(160)
    implicitHeight: KStyle.px(40)
    radius: height / 2
    color: !enabled ? "#b8c9f5" : area.containsMouse ? "#6684ff" : "#4c84ff"

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("Sure")
        color: "#ffffff"
        font.pixelSize: KStyle.px(14)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
