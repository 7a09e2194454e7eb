import QtQuick 2.12
import "../Common"
import "../Widget"

// Shown at start: the welcome picture unrolls from the top in one second.
Item {
    id: root

    property var window
    signal finished()

    Rectangle {
        anchors.fill: parent
        color: KStyle.headBar
    }

    // 0 to 1: the share of the picture shown. The page gets its size only
    // after it was created, so the animation runs on the share, not on pixels.
    property real progress: 0

    Item {
        id: reveal
        width: parent.width
        height: root.height * root.progress
        clip: true

        KPicture {
            width: root.width
            height: root.height
            fillMode: Image.PreserveAspectCrop
            source: KTranslator.getPngUrl("qrc:/welcome.png")
        }

        NumberAnimation {
            id: unroll
            target: root
            property: "progress"
            from: 0
            to: 1
            duration: 1000
            easing.type: Easing.OutCubic
            running: false
            onFinished: root.finished()
        }
    }

    Component.onCompleted: unroll.start()
}
