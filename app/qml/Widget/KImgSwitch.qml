import QtQuick 2.12
import "../Common"

// Two-state picture button: the selected picture while checked (or hovered),
// the normal one otherwise.
Item {
    id: root

    property url normalImg
    property url selectedImg
    property bool checked: false
    property bool hoverLights: true
    readonly property bool hovered: area.containsMouse

    signal clicked()

    implicitWidth: KStyle.px(96)
    implicitHeight: KStyle.px(32)

    KPicture {
        anchors.fill: parent
        source: root.checked || (root.hoverLights && root.hovered) ? root.selectedImg : root.normalImg
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
