import QtQuick 2.12
import "../Common"
import "../Widget"

// Confirms restoring every button to its default.
KDialogFrame {
    id: root

    signal sigConfirmed()

    title: qsTr("Restore")
    dialogWidth: 380

    Text {
        width: parent.width
        text: qsTr("Restoring the default will clear all settings, are you sure you want to restore the default?")
        color: KStyle.body
        font.pixelSize: KStyle.px(14)
        wrapMode: Text.WordWrap
        lineHeight: 1.3
    }

    Item { width: 1; height: KStyle.px(4) }

    KSureBtn {
        objectName: "reDefaultSure"
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: {
            root.close()
            root.sigConfirmed()
        }
    }
}
