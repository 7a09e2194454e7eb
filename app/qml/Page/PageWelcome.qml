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

    Item {
        id: reveal
        width: parent.width
        height: 0
        clip: true

        KPicture {
            width: root.width
            height: root.height
            fillMode: Image.PreserveAspectCrop
            source: KTranslator.getPngUrl("qrc:/welcome.png")
        }

        NumberAnimation on height {
            id: unroll
            from: 0
            to: root.height
            duration: 1000
            easing.type: Easing.OutCubic
            running: false
            onFinished: root.finished()
        }
    }

    Component.onCompleted: unroll.start()
}
