import QtQuick 2.12
import "../Common"

// On/off switch: the knob slides in 200 ms and turns blue when on.
Item {
    id: root

    property bool checked: false
    readonly property bool hovered: area.containsMouse

    // The user flipped it (checked already holds the new state).
    signal toggled(bool checked)

    implicitWidth: KStyle.px(40)
    implicitHeight: KStyle.px(22)

    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: "#4d525d"
        opacity: root.checked ? 1.0 : 0.85
    }

    Rectangle {
        id: knob
        width: root.height - KStyle.px(6)
        height: width
        radius: width / 2
        y: KStyle.px(3)
        x: root.checked ? root.width - width - KStyle.px(3) : KStyle.px(3)
        color: root.checked ? "#4c84ff" : "#a0a9bd"
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            root.checked = !root.checked
            root.toggled(root.checked)
        }
    }
}
