import QtQuick 2.12
import "../Common"
import "../Widget"

// Help when the verification mail does not arrive.
Column {
    id: root

    signal sigSure()

    spacing: KStyle.px(10)

    Repeater {
        model: [
            qsTr("1. The email address is not correct"),
            qsTr("2. Verification mail has not been sent out due to delay and other reasons"),
            qsTr("3. The verification mail is judged by the receiving mailbox server as spam and automatically transferred it to the trash can.")
        ]
        Text {
            width: root.width
            text: modelData
            color: KStyle.body
            font.pixelSize: KStyle.px(13)
            wrapMode: Text.WordWrap
        }
    }

    Text {
        width: root.width
        text: qsTr("If the verification mail is not found in any of the above ways, you can click on the re-send button on the verification interface to send again or re-register it if using another email address")
        color: "#888c9e"
        font.pixelSize: KStyle.px(12)
        wrapMode: Text.WordWrap
    }

    Item { width: 1; height: KStyle.px(4) }

    KSureBtn {
        objectName: "forgotHelpSure"
        width: root.width
        onClicked: root.sigSure()
    }
}
