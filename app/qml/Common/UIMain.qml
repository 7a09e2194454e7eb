import QtQml 2.12
import QtQuick 2.12
import "."

// Root of the interface: the main window, shown or hidden on request, and the
// page chosen again whenever a device of the family comes or goes. The root
// is no visual item, so the window is a top-level window of its own.
QtObject {
    id: root

    property UIMainWindow mainWindow: UIMainWindow {}

    property Connections windowStatus: Connections {
        target: UIManager
        function onSigSetWindowStatus(status) {
            if (status)
                root.mainWindow.showWindow()
            else
                root.mainWindow.hideWindow()
        }
    }

    property Connections deviceChange: Connections {
        target: KDeviceWatcher
        function onSigDeviceChange(status, devicePath) {
            console.log("设备发生变化")
            root.mainWindow.updatePageFromDevStatus()
        }
    }
}
