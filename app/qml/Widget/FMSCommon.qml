import QtQuick 2.12
import "../Common"

// The mouse picture with a label for every key that can be bound: eight for
// the receiver mouse, four for a Bluetooth mouse. Leader lines join each label
// to its key.
KMSInterface {
    id: root

    property bool ble: false
    // Key positions on the drawing of the mouse (240 x 360 drawing units).
    readonly property var labels: ble ? [
        { "key": 2, "text": qsTr("Right button"), "img": "qrc:/ble/right.png", "right": true, "slot": 1, "x": 172, "y": 58 },
        { "key": 3, "text": qsTr("Roller middle button"), "img": "qrc:/ble/middle.png", "right": true, "slot": 2, "x": 124, "y": 66 },
        { "key": 8, "text": qsTr("Forward"), "img": "qrc:/ble/forward.png", "right": false, "slot": 1, "x": 33, "y": 171 },
        { "key": 9, "text": qsTr("Back"), "img": "qrc:/ble/back.png", "right": false, "slot": 2, "x": 33, "y": 212 }
    ] : [
        { "key": 2, "text": qsTr("Right button"), "img": "qrc:/2.4g/right.png", "right": true, "slot": 0, "x": 172, "y": 58 },
        { "key": 4, "text": qsTr("Roller forward"), "img": "qrc:/2.4g/wheel_forward.png", "right": true, "slot": 1, "x": 120, "y": 48 },
        { "key": 3, "text": qsTr("Roller middle button"), "img": "qrc:/2.4g/middle.png", "right": true, "slot": 2, "x": 124, "y": 66 },
        { "key": 5, "text": qsTr("Roller backward"), "img": "qrc:/2.4g/wheel_backward.png", "right": true, "slot": 3, "x": 120, "y": 86 },
        { "key": 6, "text": qsTr("Scroll right"), "img": "qrc:/2.4g/scroll_right.png", "right": false, "slot": 0, "x": 36, "y": 126 },
        { "key": 7, "text": qsTr("Scroll left"), "img": "qrc:/2.4g/scroll_left.png", "right": false, "slot": 1, "x": 36, "y": 138 },
        { "key": 8, "text": qsTr("Forward"), "img": "qrc:/2.4g/forward.png", "right": false, "slot": 2, "x": 33, "y": 171 },
        { "key": 9, "text": qsTr("Back"), "img": "qrc:/2.4g/back.png", "right": false, "slot": 3, "x": 33, "y": 212 }
    ]
    readonly property real drawingScale: mouseImage.width / 240

    function refresh() {
        ble = (KDeviceWatcher.getDeviceConnect(false)["ble"] || 0) > 0
        for (var i = 0; i < items.count; ++i)
            items.itemAt(i).refresh()
        leaders.requestPaint()
    }

    // The right button is chosen first.
    keys: ble ? [2, 3, 8, 9] : [2, 3, 4, 5, 6, 7, 8, 9]

    function slotY(slot) {
        return mouseImage.y + mouseImage.height / 2 + (slot - 1.5) * KStyle.px(76) - KStyle.px(27)
    }

    Image {
        id: mouseImage
        anchors.centerIn: parent
        anchors.verticalCenterOffset: KStyle.px(10)
        width: KStyle.px(200)
        height: KStyle.px(300)
        sourceSize.width: width
        sourceSize.height: height
        smooth: true
        source: "qrc:/func/deviceImg.png"
    }

    Canvas {
        id: leaders
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            for (var i = 0; i < items.count; ++i) {
                var label = items.itemAt(i)
                var spec = root.labels[i]
                var px = mouseImage.x + spec.x * root.drawingScale
                var py = mouseImage.y + spec.y * root.drawingScale
                var lx = spec.right ? label.x : label.x + label.width
                var ly = label.y + label.height / 2
                var bend = spec.right ? lx - KStyle.px(18) : lx + KStyle.px(18)
                ctx.strokeStyle = spec.key === root.currentKey ? "#4c84ff" : "#c9d2e3"
                ctx.fillStyle = ctx.strokeStyle
                ctx.lineWidth = Math.max(1, KStyle.px(1))
                ctx.beginPath()
                ctx.moveTo(lx, ly)
                ctx.lineTo(bend, ly)
                ctx.lineTo(px, py)
                ctx.stroke()
                ctx.beginPath()
                ctx.arc(px, py, KStyle.px(3.5), 0, 2 * Math.PI)
                ctx.fill()
            }
        }
    }

    Repeater {
        id: items
        model: root.labels
        FMSSelectItem2 {
            keyType: modelData.key
            caption: modelData.text
            picture: modelData.img
            mirrored: !modelData.right
            chosen: root.currentKey === modelData.key
            x: modelData.right ? mouseImage.x + mouseImage.width + KStyle.px(56) : mouseImage.x - width - KStyle.px(56)
            y: root.slotY(modelData.slot)
            onClicked: root.sigSelectKey(modelData.key)
        }
    }

    onCurrentKeyChanged: leaders.requestPaint()
    onWidthChanged: leaders.requestPaint()
    onHeightChanged: leaders.requestPaint()
    Component.onCompleted: refresh()
}
