import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"

// Password reset, first step: the account's e-mail address.
Column {
    id: root

    readonly property var mailPattern: /^([a-zA-Z0-9]+[_|\_|\.]?)*[a-zA-Z0-9]+@([a-zA-Z0-9]+[_|\_|\.]?)*[a-zA-Z0-9]+\.[a-zA-Z]{2,3}$/

    signal sigMessage(string text)
    signal sigSent(string email)

    function reset() {
        email.text = ""
    }

    spacing: KStyle.px(14)

    KInput {
        id: email
        objectName: "forgotEmail"
        width: parent.width
        placeholderText: qsTr("Email account")
        maximumLength: 30
        onAccepted: sure.clicked()
    }

    Text {
        width: parent.width
        text: qsTr("In order to protect the account security, we will send a verification code to the mailbox.")
        color: KStyle.secondary
        font.pixelSize: KStyle.px(12)
        wrapMode: Text.WordWrap
    }

    KSureBtn {
        id: sure
        objectName: "forgotSendSure"
        width: parent.width
        enabled: !request.busy
        onClicked: {
            if (!root.mailPattern.test(email.text)) {
                root.sigMessage(qsTr("Mailbox error"))
                return
            }
            request.busy = true
            request.sendEmail(email.text)
        }
    }

    KNetForgotSendEmail {
        id: request
        property bool busy: false
        onSigRequestFinished: {
            busy = false
            if (code === 0)
                root.sigSent(email.text)
            else
                root.sigMessage(msg)
        }
    }
}
