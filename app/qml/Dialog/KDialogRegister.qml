import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"

// Creating an account.
KDialogFrame {
    id: root

    readonly property var mailPattern: /^([a-zA-Z0-9]+[_|\_|\.]?)*[a-zA-Z0-9]+@([a-zA-Z0-9]+[_|\_|\.]?)*[a-zA-Z0-9]+\.[a-zA-Z]{2,3}$/

    signal sigLogin()
    signal sigRegisterSuccess()

    title: qsTr("Register")
    onOpened: {
        password.text = ""
        rePassword.text = ""
        nickName.forceActiveFocus()
    }

    header: KTxtBtn {
        objectName: "registerLogin"
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(16)
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Login")
        onClicked: {
            root.close()
            root.sigLogin()
        }
    }

    KInput {
        id: nickName
        objectName: "registerNickName"
        width: parent.width
        placeholderText: qsTr("NiceName")
        maximumLength: 16
    }

    KInput {
        id: email
        objectName: "registerEmail"
        width: parent.width
        placeholderText: qsTr("Email account")
        maximumLength: 30
    }

    KInput {
        id: password
        objectName: "registerPassword"
        width: parent.width
        placeholderText: qsTr("Login password")
        maximumLength: 16
        password: true
        validator: RegExpValidator { regExp: /[^\s]+/ }
    }

    KInput {
        id: rePassword
        objectName: "registerRePassword"
        width: parent.width
        placeholderText: qsTr("Repeating password")
        maximumLength: 16
        password: true
        validator: RegExpValidator { regExp: /[^\s]+/ }
        onAccepted: sure.clicked()
    }

    KSureBtn {
        id: sure
        objectName: "registerSure"
        width: parent.width
        enabled: !request.busy
        onClicked: {
            if (nickName.text.length < 2)
                root.showMessage(qsTr("The nickname must be 2 characters or more"))
            else if (!root.mailPattern.test(email.text))
                root.showMessage(qsTr("Mailbox format error"))
            else if (password.text.length < 6)
                root.showMessage(qsTr("Must be 6 characters or more"))
            else if (password.text !== rePassword.text)
                root.showMessage(qsTr("The two passwords input are inconsistent"))
            else {
                request.busy = true
                request.registerUser(nickName.text, email.text, password.text, rePassword.text)
            }
        }
    }

    KNetRegister {
        id: request
        property bool busy: false
        onSigRequestFinished: {
            busy = false
            if (code === 0) {
                root.close()
                root.sigRegisterSuccess()
            } else {
                root.showMessage(msg)
            }
        }
    }
}
