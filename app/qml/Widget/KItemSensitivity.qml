import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// Pointer speed slider of the menu (1 slowest to 20 fastest).
Column {
    id: root

    function refresh() {
        if (KMouseSensitivity)
            slider.value = KMouseSensitivity.getSensitivity()
    }

    topPadding: KStyle.px(8)
    bottomPadding: KStyle.px(12)
    leftPadding: KStyle.px(50)
    rightPadding: KStyle.px(20)
    spacing: KStyle.px(8)

    Text {
        width: root.width - root.leftPadding - root.rightPadding
        text: qsTr("Drag the scroll bar to adjust the mouse speed")
        color: KStyle.secondary
        font.pixelSize: KStyle.px(12)
        wrapMode: Text.WordWrap
    }

    Slider {
        id: slider
        objectName: "sensitivitySlider"
        width: root.width - root.leftPadding - root.rightPadding
        from: 1
        to: 20
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: 10
        enabled: KMouseSensitivity !== null
        onMoved: if (KMouseSensitivity) KMouseSensitivity.setSensitivity(value)

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: KStyle.px(4)
            radius: height / 2
            color: "#e3e8f2"
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: parent.radius
                color: KStyle.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: KStyle.px(16)
            height: width
            radius: width / 2
            color: "#ffffff"
            border.color: KStyle.accent
            border.width: KStyle.px(3)
        }
    }

    Row {
        width: slider.width
        Text {
            width: parent.width / 2
            text: "1"
            color: KStyle.secondary2
            font.pixelSize: KStyle.px(11)
        }
        Text {
            width: parent.width / 2
            horizontalAlignment: Text.AlignRight
            text: "" + Math.round(slider.value) + " / 20"
            color: KStyle.secondary2
            font.pixelSize: KStyle.px(11)
        }
    }

    onVisibleChanged: {
        if (visible)
            refresh()
    }
    Component.onCompleted: refresh()
}
