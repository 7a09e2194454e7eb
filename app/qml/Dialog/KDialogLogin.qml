import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"

// Signing in to the account service.
KDialogFrame {
    id: root

    readonly property var mailPattern: /^([a-zA-Z0-9]+[_|\_|\.]?)*[a-zA-Z0-9]+@([a-zA-Z0-9]+[_|\_|\.]?)*[a-zA-Z0-9]+\.[a-zA-Z]{2,3}$/

    signal sigRegister()
    signal sigForgot()
    signal sigLoginSuccess()

    title: qsTr("LogIn")
    onOpened: {
        password.text = ""
        email.forceActiveFocus()
    }

    header: KTxtBtn {
        objectName: "loginRegister"
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(16)
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Register")
        onClicked: {
            root.close()
            root.sigRegister()
        }
    }

    KInput {
        id: email
        objectName: "loginEmail"
        width: parent.width
        placeholderText: qsTr("EMail")
        maximumLength: 30
    }

    KInput {
        id: password
        objectName: "loginPassword"
        width: parent.width
        placeholderText: qsTr("Password")
        maximumLength: 16
        password: true
        validator: RegExpValidator { regExp: /[^\s]+/ }
        onAccepted: sure.clicked()
    }

    KTxtBtn {
        objectName: "loginForgot"
        anchors.right: parent.right
        text: qsTr("Forget password")
        normalColor: KStyle.secondary
        hoverColor: KStyle.accent
        fontSize: 12
        onClicked: {
            root.close()
            root.sigForgot()
        }
    }

    KSureBtn {
        id: sure
        objectName: "loginSure"
        width: parent.width
        enabled: !request.busy
        onClicked: {
            if (!root.mailPattern.test(email.text) || password.text.length < 6) {
                root.showMessage(qsTr("Mailbox format error or Password must be 6 characters or more"))
                return
            }
            request.busy = true
            request.login(email.text, password.text)
        }
    }

    KNetLogin {
        id: request
        property bool busy: false
        onSigRequestFinished: {
            busy = false
            if (code === 0) {
                root.close()
                root.sigLoginSuccess()
            } else {
                root.showMessage(msg)
            }
        }
    }
}
