import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"
import "../Dialog"
import "../popup"

// The main page: head bar, one context panel at a time, the tip line and the
// page's dialogs.
Rectangle {
    id: root

    property var window
    property string context: ""
    readonly property var contextUrls: ({
        "main": "qrc:/Context/ContextMain.qml",
        "profile": "qrc:/Context/ContextProfile.qml",
        "about": "qrc:/Context/ContextAbout.qml",
        "pair": "qrc:/Context/ContextPair.qml",
        "lan": "qrc:/Context/ContextLanShare.qml"
    })
    property var panels: ({})

    color: KStyle.pageBackground
    radius: KStyle.px(8)

    // The device state changed: the head bar and the panel follow.
    function refresh() {
        head.refresh()
        if (!head.hasUsb && (context === "pair" || context === "lan"))
            showContext("main")
        else if (panels[context] && panels[context].refresh)
            panels[context].refresh()
    }

    function showContext(name) {
        var url = contextUrls[name]
        if (url === undefined) {
            console.log("error: not found context " + name)
            return
        }
        if (!panels[name]) {
            var component = Qt.createComponent(url)
            var panel = component.status === Component.Ready
                    ? component.createObject(contextHost, { "page": root }) : null
            if (!panel) {
                console.log("error: not found context " + name + " " + component.errorString())
                return
            }
            panel.anchors.fill = contextHost
            panels[name] = panel
        }
        for (var key in panels)
            panels[key].visible = (key === name)
        context = name
        console.log("切换内容: " + name)
    }

    function showTip(text) {
        tipText.text = text
        tip.opacity = 1
        tipTimer.restart()
    }

    function openAccount() {
        if (KConfigCommon.isLogin())
            showContext("profile")
        else
            loginDialog.open()
    }

    function openGuide() {
        tipsLan.open()
    }

    function offerVersion(version, downloadUrl) {
        if (version !== "" && version !== KConfigCommon.getAppVersion()) {
            updateDialog.downloadUrl = downloadUrl
            updateDialog.open()
        }
    }

    PageMainHead {
        id: head
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        context: root.context
        onSigAccountClicked: root.openAccount()
        onSigContextClicked: root.showContext(name)
        onSigRestoreClicked: reDefaultDialog.open()
        onSigMinimize: root.window.minimizeWindow()
        onSigClose: root.window.hideWindow()
        onSigSyncClicked: {
            console.log("onSigSyncClicked isUp " + isUp)
            if (!KConfigCommon.isLogin()) {
                loginDialog.open()
                return
            }
            syncRunning = true
            if (isUp)
                uploader.uploadCurrentConfig()
            else
                downloader.downloadConfig(true)
        }
    }

    Item {
        id: contextHost
        anchors.top: head.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    // Tip line: "tips: " and a result, for a few seconds.
    Rectangle {
        id: tip
        objectName: "tipLine"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: head.bottom
        anchors.topMargin: KStyle.px(12)
        width: tipRow.implicitWidth + KStyle.px(32)
        height: KStyle.px(34)
        radius: height / 2
        color: "#ffffff"
        border.color: KStyle.separator
        opacity: 0
        visible: opacity > 0
        z: 10
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Row {
            id: tipRow
            anchors.centerIn: parent
            Text {
                text: qsTr("tips: ")
                color: "#4c84ff"
                font.pixelSize: KStyle.px(13)
            }
            Text {
                id: tipText
                objectName: "tipText"
                color: KStyle.body
                font.pixelSize: KStyle.px(13)
            }
        }
        Timer {
            id: tipTimer
            interval: 3000
            onTriggered: tip.opacity = 0
        }
    }

    KNetUploadConfig {
        id: uploader
        onSigRequestFinished: {
            head.syncRunning = false
            root.showTip(code === 0 ? qsTr("Succeeded to upload configuration") : qsTr("Failed to upload configuration"))
        }
    }

    KNetDownloadConfig {
        id: downloader
        onSigRequestFinished: {
            head.syncRunning = false
            root.showTip(code === 0 ? qsTr("Succeeded to download configuration")
                                    : qsTr("Failed to download configuration"))
        }
    }

    KDialogLogin {
        id: loginDialog
        onSigRegister: registerDialog.open()
        onSigForgot: forgotDialog.open()
        onSigLoginSuccess: {
            head.refresh()
            root.showTip(qsTr(" Welcome back"))
        }
    }

    KDialogRegister {
        id: registerDialog
        onSigLogin: loginDialog.open()
        onSigRegisterSuccess: {
            root.showTip(qsTr("Successful register"))
            loginDialog.open()
        }
    }

    KDialogForgot {
        id: forgotDialog
        onSigLogin: loginDialog.open()
    }

    KDialogUpdate {
        id: updateDialog
    }

    KDialogReDefault {
        id: reDefaultDialog
        onSigConfirmed: {
            console.log("ReDefault Config!")
            KConfigCommon.resetFunctionConfig()
            root.showTip(qsTr("Recovered successfully"))
        }
    }

    KDialogDriverFix {
        id: driverFixDialog
    }

    FTipsPopup1 {
        id: tipsLan
        onSigNext: {
            close()
            tipsOffline.open()
        }
    }

    FTipsPopup2 {
        id: tipsOffline
        onSigPrevious: {
            close()
            tipsLan.open()
        }
    }

    Connections {
        target: KUpdater
        function onSigReturnVersion(version, downloadUrl) {
            root.offerVersion(version, downloadUrl)
        }
    }

    Connections {
        target: KMsgManager
        function onSigWin7DriverFixDialog() {
            driverFixDialog.open()
        }
    }

    Connections {
        target: KConfigCommon
        function onLoginStatusChanged(status) {
            head.refresh()
            if (!status && root.context === "profile")
                root.showContext("main")
        }
    }

    // The first start with a receiver shows how the computers work together.
    Timer {
        id: startTimer
        interval: 5
        onTriggered: {
            root.showContext("main")
            if (root.window && root.window.latestVersion !== "")
                root.offerVersion(root.window.latestVersion, root.window.latestDownloadUrl)
            if (!KConfigCommon.getInitStatus() && head.hasUsb) {
                KConfigCommon.setInitStatus(true)
                root.openGuide()
            }
        }
    }

    Component.onCompleted: startTimer.start()
}
