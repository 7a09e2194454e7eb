import QtQuick 2.12
import "../Common"

// The receiver's media and browser keys, each one a key to bind.
KMSInterface {
    id: root

    readonly property var mediaKeys: [
        { "key": 16, "text": qsTr("Back"), "img": "back" },
        { "key": 17, "text": qsTr("Forward"), "img": "forward" },
        { "key": 18, "text": qsTr("Homepage"), "img": "home" },
        { "key": 19, "text": qsTr("EMail"), "img": "mail" },
        { "key": 20, "text": qsTr("Player"), "img": "player" },
        { "key": 21, "text": qsTr("Pause/Play"), "img": "playpause" },
        { "key": 22, "text": qsTr("Stop"), "img": "stop" },
        { "key": 23, "text": qsTr("Previous track"), "img": "prev" },
        { "key": 24, "text": qsTr("Next track"), "img": "next" },
        { "key": 25, "text": qsTr("Volume down"), "img": "voldown" },
        { "key": 26, "text": qsTr("Volume up"), "img": "volup" },
        { "key": 27, "text": qsTr("Mute"), "img": "mute" }
    ]

    keys: {
        var list = []
        for (var i = 0; i < mediaKeys.length; ++i)
            list.push(mediaKeys[i].key)
        return list
    }

    KPicture {
        id: deck
        anchors.centerIn: parent
        anchors.verticalCenterOffset: KStyle.px(10)
        width: KStyle.px(600)
        height: KStyle.px(300)
        fillMode: Image.Stretch
        source: "qrc:/keyboard/kb_backgroung.png"

        Grid {
            anchors.centerIn: parent
            columns: 3
            rowSpacing: KStyle.px(12)
            columnSpacing: KStyle.px(14)
            Repeater {
                model: root.mediaKeys
                KKBTxtImgBtn {
                    objectName: "mediaKey" + modelData.key
                    width: KStyle.px(168)
                    height: KStyle.px(50)
                    keyType: modelData.key
                    text: modelData.text
                    normalImg: "qrc:/keyboard/" + modelData.img + ".png"
                    chosenImg: "qrc:/keyboard/" + modelData.img + "_pre.png"
                    chosen: root.currentKey === modelData.key
                    onClicked: root.sigSelectKey(modelData.key)
                }
            }
        }
    }
}
