import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"

// Password reset, third step: the new password, twice.
Column {
    id: root

    property string email: ""
    property string captcha: ""

    signal sigMessage(string text)
    signal sigFinished(bool ok)

    spacing: KStyle.px(14)

    KInput {
        id: password
        objectName: "forgotNewPassword"
        width: parent.width
        placeholderText: qsTr("New password")
        maximumLength: 16
        password: true
        validator: RegExpValidator { regExp: /[^\s]+/ }
    }

    KInput {
        id: rePassword
        objectName: "forgotRePassword"
        width: parent.width
        placeholderText: qsTr("Repeating password")
        maximumLength: 16
        password: true
        validator: RegExpValidator { regExp: /[^\s]+/ }
        onAccepted: sure.clicked()
    }

    KSureBtn {
        id: sure
        objectName: "forgotPasswordSure"
        width: parent.width
        enabled: !request.busy
        onClicked: {
            if (password.text.length < 6)
                root.sigMessage(qsTr("Must be 6 characters or more"))
            else if (password.text !== rePassword.text)
                root.sigMessage(qsTr("The two passwords input are inconsistent"))
            else {
                request.busy = true
                request.setNewPwd(root.email, root.captcha, password.text)
            }
        }
    }

    KNetForgotNewPwd {
        id: request
        property bool busy: false
        onSigRequestFinished: {
            busy = false
            password.text = ""
            rePassword.text = ""
            if (code !== 0)
                root.sigMessage(msg)
            root.sigFinished(code === 0)
        }
    }
}
