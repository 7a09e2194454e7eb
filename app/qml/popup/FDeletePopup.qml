import QtQuick 2.12
import "../Common"
import "../Widget"

// Confirms removing a computer from the mouse's list.
KDialogFrame {
    id: root

    property int deviceID: -1

    signal sigConfirmed(int deviceID)

    title: qsTr("Delete device")
    dialogWidth: 360

    Text {
        width: parent.width
        text: qsTr("Are you sure you want to remove this device from the list?")
        color: KStyle.body
        font.pixelSize: KStyle.px(14)
        wrapMode: Text.WordWrap
    }

    Item { width: 1; height: KStyle.px(4) }

    KSureBtn {
        objectName: "deleteSure"
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: {
            root.close()
            root.sigConfirmed(root.deviceID)
        }
    }
}
