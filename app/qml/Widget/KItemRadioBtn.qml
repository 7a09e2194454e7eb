import QtQuick 2.12
import "../Common"

// One function of the menu: a radio button; choosing it binds the function
// to the current key.
Item {
    id: root

    property int code: 0
    property alias text: label.text
    property bool checked: false
    readonly property bool hovered: area.containsMouse

    signal clicked()

    implicitHeight: KStyle.px(34)

    Rectangle {
        anchors.fill: parent
        color: root.hovered ? "#f5f7fc" : "transparent"
    }

    Rectangle {
        id: indicator
        anchors.left: parent.left
        anchors.leftMargin: KStyle.px(50)
        anchors.verticalCenter: parent.verticalCenter
        width: KStyle.px(14)
        height: width
        radius: width / 2
        color: "#ffffff"
        border.width: root.checked ? KStyle.px(4) : 1
        border.color: root.checked ? KStyle.accent : root.hovered ? KStyle.accent : "#c4cbda"
    }

    Text {
        id: label
        anchors.left: indicator.right
        anchors.leftMargin: KStyle.px(10)
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(12)
        anchors.verticalCenter: parent.verticalCenter
        color: root.checked ? KStyle.accent : KStyle.body
        font.pixelSize: KStyle.px(13)
        elide: Text.ElideRight
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
