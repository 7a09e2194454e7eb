import QtQuick 2.12
import "../Common"

// "Synchronization" in the head bar: opens the download/upload choice; the
// picture turns while a transfer runs.
KImgTxtBtnSync {
    id: root

    signal sigSyncClicked(bool isUp)

    normalImg: "qrc:/sync.png"
    hoverImg: "qrc:/sync_pre.png"
    text: qsTr("Synchronization")
    checked: choice.opened
    onClicked: {
        if (!running)
            choice.open()
    }

    KSyncWidget {
        id: choice
        y: root.height + KStyle.px(12)
        x: -KStyle.px(10)
        onSigSyncClicked: root.sigSyncClicked(isUp)
    }
}
