import QtQuick 2.12
import "../Common"
import "../Widget"

// The mouse was paired: "Sure" lets the switching controller update the
// mouse's host list. It cannot be dismissed otherwise.
KDialogFrame {
    id: root

    signal sigSure()

    title: qsTr("Succeeded to match the mouse")
    closable: false
    dialogWidth: 400

    KPicture {
        anchors.horizontalCenter: parent.horizontalCenter
        width: KStyle.px(56)
        height: width
        source: "qrc:/complete.png"
    }

    Text {
        width: parent.width
        text: qsTr("After the code matching is successful, click “Sure” to update the matrix information")
        color: KStyle.body
        font.pixelSize: KStyle.px(14)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    KSureBtn {
        objectName: "pairSuccessSure"
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: {
            root.close()
            root.sigSure()
        }
    }
}
