import QtQuick 2.12
import "../Common"
import "../Widget"
import "../Dialog"

// Function panel: the function menu on the left, the device picture whose
// keys are chosen on the right, language and start-up at the bottom.
Item {
    id: root

    property var page
    property int currentKey: 0
    property int currentValue: 0
    property var connect: ({})
    readonly property bool ble: (connect["ble"] || 0) > 0
    property string language: ""
    // The function menu shown: the common catalogue; the wheel has none.
    property string menuType: "common"

    function refresh() {
        connect = KDeviceWatcher.getDeviceConnect(false)
        device.refresh()
        readBinding()
    }

    function readBinding() {
        currentKey = KConfigCommon.getCurentKeyType()
        currentValue = currentKey > 0 ? KConfigCommon.getValueByKeyType(currentKey) : 0
    }

    function selectKey(key) {
        KConfigCommon.setCurentKeyType(key)
        readBinding()
    }

    function chooseLanguage(lang) {
        if (lang === language)
            return
        KConfigCommon.setLanguage(lang)
        language = lang
        languageTips.open()
    }

    // Left: the function chosen for the current key, and the menu.
    Rectangle {
        id: menuPane
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: bottomBar.top
        width: KStyle.px(310)
        color: "#ffffff"

        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: KStyle.separator
        }

        Row {
            id: heading
            anchors.left: parent.left
            anchors.leftMargin: KStyle.px(22)
            anchors.top: parent.top
            anchors.topMargin: KStyle.px(20)
            Text {
                text: qsTr("Setting function >> ")
                color: KStyle.title
                font.pixelSize: KStyle.px(14)
            }
            Text {
                objectName: "boundFunction"
                text: {
                    var name = root.currentKey > 0 ? KFuncCommon.getNameByKeyValye("" + root.currentValue) : ""
                    return name !== "" && root.currentValue !== 0 ? name : qsTr("None")
                }
                color: "#4c84ff"
                font.pixelSize: KStyle.px(14)
                width: Math.min(implicitWidth, menuPane.width - KStyle.px(44) - x)
                elide: Text.ElideRight
            }
        }

        Loader {
            id: menu
            anchors.top: heading.bottom
            anchors.topMargin: KStyle.px(14)
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: 1
            anchors.bottom: parent.bottom
            sourceComponent: root.menuType === "common" ? commonMenu : root.menuType === "wheel" ? wheelMenu : null
            onSourceComponentChanged: {
                if (!sourceComponent)
                    console.log("未找到Menu 类型")
            }
        }
    }

    Component {
        id: commonMenu
        KMenuCommon {
            currentKey: root.currentKey
            currentValue: root.currentValue
            onSigChoose: {
                if (root.currentKey > 0)
                    KConfigCommon.setKeyValueWithKeyType(root.currentKey, code)
            }
        }
    }

    Component {
        id: wheelMenu
        KMenuWheel {}
    }

    // Right: connection type and the device.
    Item {
        anchors.left: menuPane.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottomBar.top

        KImgBtn {
            objectName: "connectType"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: KStyle.px(20)
            width: KStyle.px(112)
            height: KStyle.px(32)
            normalImg: root.ble ? "qrc:/connect_ble.png" : "qrc:/connect_24.png"
            hoverImg: root.ble ? "qrc:/connect_ble_pre.png" : "qrc:/connect_24_pre.png"
        }

        ContextMouseCommon {
            id: device
            anchors.fill: parent
            currentKey: root.currentKey
            onSigSelectKey: root.selectKey(key)
        }
    }

    // Bottom: language and start with the system.
    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: KStyle.px(60)
        color: "#ffffff"
        radius: KStyle.px(8)

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.radius
            color: parent.color
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: KStyle.separator
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: KStyle.px(22)
            anchors.verticalCenter: parent.verticalCenter
            spacing: KStyle.px(12)

            KImgSwitch {
                objectName: "languageZh"
                width: KStyle.px(96)
                height: KStyle.px(32)
                normalImg: "qrc:/language_zh.png"
                selectedImg: "qrc:/language_zh_pre.png"
                hoverLights: false
                checked: root.language === "zh"
                onClicked: root.chooseLanguage("zh")
            }
            KImgSwitch {
                objectName: "languageEn"
                width: KStyle.px(96)
                height: KStyle.px(32)
                normalImg: "qrc:/language_en.png"
                selectedImg: "qrc:/language_en_pre.png"
                hoverLights: false
                checked: root.language === "en"
                onClicked: root.chooseLanguage("en")
            }
        }

        KTxtSwitch {
            id: autoRun
            objectName: "autoRun"
            anchors.right: parent.right
            anchors.rightMargin: KStyle.px(24)
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Starts up automatically at boot")
            enabled: KWinSimulator !== null
            onToggled: if (KWinSimulator) KWinSimulator.setAutoRun(checked)
        }
    }

    KDialogLanguageTips {
        id: languageTips
    }

    Connections {
        target: KWinSimulator
        function onSigAutoRunChanged() {
            autoRun.checked = KWinSimulator && KWinSimulator.isAutoRun()
        }
    }

    Connections {
        target: KConfigCommon
        function onSigKeyValueChange(keyType, value) {
            root.readBinding()
        }
    }

    Timer {
        id: startTimer
        interval: 5
        onTriggered: {
            root.language = KConfigCommon.getLanguage()
            autoRun.checked = KWinSimulator ? KWinSimulator.isAutoRun() : false
            root.refresh()
        }
    }

    Component.onCompleted: startTimer.start()
}
