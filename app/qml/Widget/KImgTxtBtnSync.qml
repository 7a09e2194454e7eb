import QtQuick 2.12
import "../Common"

// Picture-and-text button whose picture turns without end while `running`.
KImgTxtBtn {
    id: root

    property bool running: false

    onRunningChanged: {
        if (!running)
            root.pictureItem.rotation = 0
    }

    RotationAnimator {
        target: root.pictureItem
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: root.running
    }
}
