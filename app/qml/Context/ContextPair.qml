import QtQuick 2.12
import "../Common"
import "../Widget"

// Pairing panel: a tab for the mouse and one for the keyboard.
Item {
    id: root

    property var page
    property string tab: "mouse"

    function refresh() {}

    Row {
        id: tabs
        anchors.top: parent.top
        anchors.topMargin: KStyle.px(22)
        anchors.left: parent.left
        anchors.leftMargin: KStyle.px(40)
        spacing: KStyle.px(14)

        KImgSwitch {
            objectName: "pairTabMouse"
            width: KStyle.px(168)
            height: KStyle.px(44)
            hoverLights: false
            normalImg: KTranslator.getPngUrl("qrc:/pair/pair_mouse.png")
            selectedImg: KTranslator.getPngUrl("qrc:/pair/pair_mouse_sel.png")
            checked: root.tab === "mouse"
            onClicked: root.tab = "mouse"
        }
        KImgSwitch {
            objectName: "pairTabKeyboard"
            width: KStyle.px(168)
            height: KStyle.px(44)
            hoverLights: false
            normalImg: KTranslator.getPngUrl("qrc:/pair/pair_kb.png")
            selectedImg: KTranslator.getPngUrl("qrc:/pair/pair_kb_sel.png")
            checked: root.tab === "keyboard"
            onClicked: root.tab = "keyboard"
        }
    }

    ContextPairMouse {
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.tab === "mouse"
    }

    ContextPairKeyboard {
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.tab === "keyboard"
    }
}
