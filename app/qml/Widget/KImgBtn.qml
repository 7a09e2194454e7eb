import QtQuick 2.12
import "../Common"

// Picture button: the normal picture, the hovered one while the pointer is
// over it (or while it is checked).
Item {
    id: root

    property url normalImg
    property url hoverImg
    property bool checked: false
    readonly property bool hovered: area.containsMouse

    signal clicked()

    implicitWidth: KStyle.px(16)
    implicitHeight: KStyle.px(16)

    KPicture {
        anchors.fill: parent
        source: (root.hovered || root.checked) && root.hoverImg.toString() !== "" ? root.hoverImg : root.normalImg
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
