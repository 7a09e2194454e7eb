import QtQuick 2.12
import "../Common"

// A switch with its caption before it.
Item {
    id: root

    property alias text: caption.text
    property alias checked: toggle.checked
    property color textColor: KStyle.body
    property int fontSize: 13
    readonly property bool hovered: hover.containsMouse || toggle.hovered

    signal toggled(bool checked)

    implicitWidth: caption.implicitWidth + KStyle.px(12) + toggle.implicitWidth
    implicitHeight: Math.max(caption.implicitHeight, toggle.implicitHeight)

    // The caption flips the switch too.
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            toggle.checked = !toggle.checked
            root.toggled(toggle.checked)
        }
    }

    Text {
        id: caption
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        color: root.textColor
        font.pixelSize: KStyle.px(root.fontSize)
    }

    KSwitch {
        id: toggle
        anchors.left: caption.right
        anchors.leftMargin: KStyle.px(12)
        anchors.verticalCenter: parent.verticalCenter
        onToggled: root.toggled(checked)
    }
}
