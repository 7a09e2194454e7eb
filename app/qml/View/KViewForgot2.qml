import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"

// Password reset, second step: the code that was mailed, with a countdown
// before it can be sent again.
Column {
    id: root

    property string email: ""
    property int remaining: 0

    signal sigMessage(string text)
    signal sigVerified(string code)
    signal sigHelp()

    function start() {
        codeInput.text = ""
        remaining = 61
        countdown.restart()
        codeInput.forceActiveFocus()
    }

    function stop() {
        countdown.stop()
    }

    spacing: KStyle.px(14)

    Item {
        width: parent.width
        height: codeInput.implicitHeight

        KInput {
            id: codeInput
            objectName: "forgotCode"
            anchors.left: parent.left
            anchors.right: resend.left
            anchors.rightMargin: KStyle.px(10)
            placeholderText: qsTr("Please enter the verification code")
            maximumLength: 6
            // The service mails six-digit codes.
            validator: RegExpValidator { regExp: /^[0-9]{1,6}$/ }
            onAccepted: sure.clicked()
        }

        Item {
            id: resend
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: KStyle.px(70)
            height: codeInput.height

            Text {
                objectName: "forgotCountdown"
                anchors.centerIn: parent
                visible: countdown.running
                text: root.remaining + "s"
                color: KStyle.secondary
                font.pixelSize: KStyle.px(13)
            }

            KTxtBtn {
                objectName: "forgotResend"
                anchors.fill: parent
                visible: !countdown.running
                text: qsTr("Resend")
                onClicked: {
                    mail.sendEmail(root.email)
                    root.start()
                }
            }
        }
    }

    KTxtBtn {
        objectName: "forgotHelp"
        text: qsTr("No verification mail?")
        normalColor: KStyle.secondary
        hoverColor: KStyle.accent
        fontSize: 12
        onClicked: root.sigHelp()
    }

    KSureBtn {
        id: sure
        objectName: "forgotCodeSure"
        width: parent.width
        enabled: !request.busy
        onClicked: {
            if (codeInput.text.length === 0) {
                root.sigMessage(qsTr("Please enter the correct verification code"))
                return
            }
            request.busy = true
            request.verify(root.email, codeInput.text)
        }
    }

    Timer {
        id: countdown
        interval: 1000
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            root.remaining -= 1
            if (root.remaining <= 0)
                stop()
        }
    }

    KNetForgotSendEmail {
        id: mail
        onSigRequestFinished: {
            if (code !== 0)
                root.sigMessage(msg)
        }
    }

    KNetForgotVerifyCode {
        id: request
        property bool busy: false
        onSigRequestFinished: {
            busy = false
            if (code === 0)
                root.sigVerified(codeInput.text)
            else
                root.sigMessage(qsTr("Please enter the correct verification code"))
        }
    }
}
