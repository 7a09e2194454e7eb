<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ContextAbout</name>
    <message>
        <source>Velko ZB310A series driver</source>
        <translation>Velko ZB310A series driver</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>Name：</translation>
    </message>
    <message>
        <source>Software version：</source>
        <translation>Software version：</translation>
    </message>
    <message>
        <source> New Version</source>
        <translation> New Version</translation>
    </message>
    <message>
        <source>Fireware Version： 1.0.0</source>
        <translation>Fireware Version： 1.0.0</translation>
    </message>
    <message>
        <source>Website：</source>
        <translation>Website：</translation>
    </message>
    <message>
        <source>Support：</source>
        <translation>Support：</translation>
    </message>
    <message>
        <source>1.Product software and driver acquisition</source>
        <translation>1.Product software and driver acquisition</translation>
    </message>
    <message>
        <source>2.Consultation and explanation of customer service personnel</source>
        <translation>2.Consultation and explanation of customer service personnel</translation>
    </message>
    <message>
        <source>3.Query of maintenance outlets</source>
        <translation>3.Query of maintenance outlets</translation>
    </message>
    <message>
        <source>4.Anti-counterfeiting certificates of the product that serves you in many ways</source>
        <translation>4.Anti-counterfeiting certificates of the product that serves you in many ways</translation>
    </message>
</context>
<context>
    <name>ContextLanShare</name>
    <message>
        <source>Network connection error, please try later</source>
        <translation>Network connection error, please try later</translation>
    </message>
    <message>
        <source>LAN mode</source>
        <translation>LAN mode</translation>
    </message>
    <message>
        <source>Offline mode</source>
        <translation>Offline mode</translation>
    </message>
    <message>
        <source>Guidelines</source>
        <translation>Guidelines</translation>
    </message>
    <message>
        <source>Cross-screen function</source>
        <translation>Cross-screen function</translation>
    </message>
    <message>
        <source>After this function is enabled, move the mouse to switch to the device inserted into the corresponding receiver</source>
        <translation>After this function is enabled, move the mouse to switch to the device inserted into the corresponding receiver</translation>
    </message>
    <message>
        <source>No Device Connect</source>
        <translation>No Device Connect</translation>
    </message>
    <message>
        <source>Current device</source>
        <translation>Current device</translation>
    </message>
    <message>
        <source>Device </source>
        <translation>Device </translation>
    </message>
    <message>
        <source>Device name: </source>
        <translation>Device name: </translation>
    </message>
    <message>
        <source>Device name: Device </source>
        <translation>Device name: Device </translation>
    </message>
    <message>
        <source>IP: </source>
        <translation>IP: </translation>
    </message>
    <message>
        <source>Not online</source>
        <translation>Not online</translation>
    </message>
</context>
<context>
    <name>ContextMain</name>
    <message>
        <source>Setting function &gt;&gt; </source>
        <translation>Setting function &gt;&gt; </translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Starts up automatically at boot</source>
        <translation>Starts up automatically at boot</translation>
    </message>
</context>
<context>
    <name>ContextPairKeyboard</name>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>请选择设备ID和设备型号</source>
        <translation>Please select device ID and device model</translation>
    </message>
    <message>
        <source>设备1</source>
        <translation>Device 1</translation>
    </message>
    <message>
        <source>设备2</source>
        <translation>Device 2</translation>
    </message>
    <message>
        <source>设备3</source>
        <translation>Device 3</translation>
    </message>
    <message>
        <source>设备4</source>
        <translation>Device 4</translation>
    </message>
    <message>
        <source>设备5</source>
        <translation>Device 5</translation>
    </message>
    <message>
        <source>设备6</source>
        <translation>Device 6</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Device model</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Prepare for matching code</source>
        <translation>Prepare for matching code</translation>
    </message>
    <message>
        <source>In the progress of matching code</source>
        <translation>In the progress of matching code</translation>
    </message>
    <message>
        <source>Succeeded to match the keyboard</source>
        <translation>Succeeded to match the keyboard</translation>
    </message>
    <message>
        <source>Failed to prepare, please follow the following steps to try again</source>
        <translation>Failed to prepare, please follow the following steps to try again</translation>
    </message>
</context>
<context>
    <name>ContextPairMouse</name>
    <message>
        <source>Device ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>Please select device ID</source>
        <translation>Please select device ID</translation>
    </message>
    <message>
        <source>Device 1</source>
        <translation>Device 1</translation>
    </message>
    <message>
        <source>Device 2</source>
        <translation>Device 2</translation>
    </message>
    <message>
        <source>Device 3</source>
        <translation>Device 3</translation>
    </message>
    <message>
        <source>Device 4</source>
        <translation>Device 4</translation>
    </message>
    <message>
        <source>Device 5</source>
        <translation>Device 5</translation>
    </message>
    <message>
        <source>Device 6</source>
        <translation>Device 6</translation>
    </message>
    <message>
        <source>Device model</source>
        <translation>Device model</translation>
    </message>
    <message>
        <source>start pairing</source>
        <translation>start pairing</translation>
    </message>
    <message>
        <source>In the progress of matching code</source>
        <translation>In the progress of matching code</translation>
    </message>
    <message>
        <source>Succeeded to match the mouse</source>
        <translation>Succeeded to match the mouse</translation>
    </message>
    <message>
        <source>Failed to prepare, please follow the following steps to try again</source>
        <translation>Failed to prepare, please follow the following steps to try again</translation>
    </message>
</context>
<context>
    <name>ContextProfile</name>
    <message>
        <source>Modify password</source>
        <translation>Modify password</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Logout</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Please enter the password </source>
        <translation>Please enter the password </translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>New password:</translation>
    </message>
    <message>
        <source>Please enter the new password </source>
        <translation>Please enter the new password </translation>
    </message>
    <message>
        <source>Repeating password:</source>
        <translation>Repeating password:</translation>
    </message>
    <message>
        <source>Repeating password</source>
        <translation>Repeating password</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Please enter the old password correctly</source>
        <translation>Please enter the old password correctly</translation>
    </message>
    <message>
        <source>The password length should be greater than 6 digits</source>
        <translation>The password length should be greater than 6 digits</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>The two passwords input are inconsistent</translation>
    </message>
    <message>
        <source>Successful to modify password</source>
        <translation>Successful to modify password</translation>
    </message>
</context>
<context>
    <name>FDeletePopup</name>
    <message>
        <source>Delete device</source>
        <translation>Delete device</translation>
    </message>
    <message>
        <source>Are you sure you want to remove this device from the list?</source>
        <translation>Are you sure you want to remove this device from the list?</translation>
    </message>
</context>
<context>
    <name>FDeviceControl</name>
    <message>
        <source>Getting mouse data</source>
        <translation>Getting mouse data</translation>
    </message>
    <message>
        <source>Switch failed. Please click again with the mouse to try</source>
        <translation>Switch failed. Please click again with the mouse to try</translation>
    </message>
    <message>
        <source>Updating mouse data</source>
        <translation>Updating mouse data</translation>
    </message>
    <message>
        <source>Updated successed</source>
        <translation>Updated successed</translation>
    </message>
</context>
<context>
    <name>FMSCommon</name>
    <message>
        <source>Right button</source>
        <translation>Right button</translation>
    </message>
    <message>
        <source>Roller middle button</source>
        <translation>Roller middle button</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Roller forward</source>
        <translation>Roller forward</translation>
    </message>
    <message>
        <source>Roller backward</source>
        <translation>Roller backward</translation>
    </message>
    <message>
        <source>Scroll right</source>
        <translation>Scroll right</translation>
    </message>
    <message>
        <source>Scroll left</source>
        <translation>Scroll left</translation>
    </message>
</context>
<context>
    <name>FMSSelectItem2</name>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>FPairSuccess</name>
    <message>
        <source>Succeeded to match the mouse</source>
        <translation>Succeeded to match the mouse</translation>
    </message>
    <message>
        <source>After the code matching is successful, click “Sure” to update the matrix information</source>
        <translation>After the code matching is successful, click “Sure” to update the matrix information</translation>
    </message>
</context>
<context>
    <name>FSwitchFunction</name>
    <message>
        <source>No device can be switched</source>
        <translation>No device can be switched</translation>
    </message>
    <message>
        <source>Switch succeeded</source>
        <translation>Switch succeeded</translation>
    </message>
</context>
<context>
    <name>FTipsPopup1</name>
    <message>
        <source>Use guide</source>
        <translation>Use guide</translation>
    </message>
    <message>
        <source>LAN mode usage conditions</source>
        <translation>LAN mode usage conditions</translation>
    </message>
    <message>
        <source>1.Multiple devices use drivers and are in LAN mode</source>
        <translation>1.Multiple devices use drivers and are in LAN mode</translation>
    </message>
    <message>
        <source>2.Connect to the same LAN at the same time</source>
        <translation>2.Connect to the same LAN at the same time</translation>
    </message>
    <message>
        <source>3.Insert and connect the same mouse receiver</source>
        <translation>3.Insert and connect the same mouse receiver</translation>
    </message>
    <message>
        <source>Help in LAN mode</source>
        <translation>Help in LAN mode</translation>
    </message>
    <message>
        <source>1.Click“</source>
        <translation>1.Click“</translation>
    </message>
    <message>
        <source> ”Switch button Switch device order</source>
        <translation> ”Switch button Switch device order</translation>
    </message>
    <message>
        <source>2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode</source>
        <translation>2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode</translation>
    </message>
    <message>
        <source>3. Clipboard function: In LAN mode, the contents of the clipboard in the current device can be shared with other devices</source>
        <translation>3. Clipboard function: In LAN mode, the contents of the clipboard in the current device can be shared with other devices</translation>
    </message>
</context>
<context>
    <name>FTipsPopup2</name>
    <message>
        <source>Use guide</source>
        <translation>Use guide</translation>
    </message>
    <message>
        <source>Use conditions of offline mode</source>
        <translation>Use conditions of offline mode</translation>
    </message>
    <message>
        <source>1. Devices are plugged in and connected to the same mouse receiver</source>
        <translation>1. Devices are plugged in and connected to the same mouse receiver</translation>
    </message>
    <message>
        <source>2. Multiple devices complete code checking operation separately</source>
        <translation>2. Multiple devices complete code checking operation separately</translation>
    </message>
    <message>
        <source>Use help in offline mode</source>
        <translation>Use help in offline mode</translation>
    </message>
    <message>
        <source>1. Click“</source>
        <translation>1. Click“</translation>
    </message>
    <message>
        <source> ”Switch button Switch device order</source>
        <translation> ”Switch button Switch device order</translation>
    </message>
    <message>
        <source>2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode</source>
        <translation>2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode</translation>
    </message>
</context>
<context>
    <name>KDialogDriverFix</name>
    <message>
        <source>Failed to open Driver</source>
        <translation>Failed to open Driver</translation>
    </message>
    <message>
        <source>Please download Security Update for Windows 7 for x64-based Systems (KB3033929), and reinstall driver program.</source>
        <translation>Please download Security Update for Windows 7 for x64-based Systems (KB3033929), and reinstall driver program.</translation>
    </message>
    <message>
        <source>clicking the following link downloads</source>
        <translation>clicking the following link downloads</translation>
    </message>
    <message>
        <source>Click to jump to the update download URL</source>
        <translation>Click to jump to the update download URL</translation>
    </message>
</context>
<context>
    <name>KDialogForgot</name>
    <message>
        <source>Verification</source>
        <translation>Verification</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Reset password</translation>
    </message>
    <message>
        <source>successfully</source>
        <translation>successfully</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
</context>
<context>
    <name>KDialogLanguageTips</name>
    <message>
        <source>语言已更换，请重启驱动</source>
        <translation>The language has changed, please restart the driver</translation>
    </message>
    <message>
        <source>重启驱动</source>
        <translation>Restart the driver</translation>
    </message>
</context>
<context>
    <name>KDialogLogin</name>
    <message>
        <source>LogIn</source>
        <translation>LogIn</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>EMail</source>
        <translation>EMail</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Forget password</source>
        <translation>Forget password</translation>
    </message>
    <message>
        <source>Mailbox format error or Password must be 6 characters or more</source>
        <translation>Mailbox format error or Password must be 6 characters or more</translation>
    </message>
</context>
<context>
    <name>KDialogReDefault</name>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Restoring the default will clear all settings, are you sure you want to restore the default?</source>
        <translation>Restoring the default will clear all settings, are you sure you want to restore the default?</translation>
    </message>
</context>
<context>
    <name>KDialogRegister</name>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>NiceName</source>
        <translation>NiceName</translation>
    </message>
    <message>
        <source>Email account</source>
        <translation>Email account</translation>
    </message>
    <message>
        <source>Login password</source>
        <translation>Login password</translation>
    </message>
    <message>
        <source>Repeating password</source>
        <translation>Repeating password</translation>
    </message>
    <message>
        <source>The nickname must be 2 characters or more</source>
        <translation>The nickname must be 2 characters or more</translation>
    </message>
    <message>
        <source>Mailbox format error</source>
        <translation>Mailbox format error</translation>
    </message>
    <message>
        <source>Must be 6 characters or more</source>
        <translation>Must be 6 characters or more</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>The two passwords input are inconsistent</translation>
    </message>
</context>
<context>
    <name>KDialogUpdate</name>
    <message>
        <source>New version</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>New version update</source>
        <translation>New version update</translation>
    </message>
</context>
<context>
    <name>KFuncCommon</name>
    <message>
        <source>Basic function</source>
        <translation>Basic function</translation>
    </message>
    <message>
        <source>Media function</source>
        <translation>Media function</translation>
    </message>
    <message>
        <source>Mouse function</source>
        <translation>Mouse function</translation>
    </message>
    <message>
        <source>Windows function</source>
        <translation>Windows function</translation>
    </message>
    <message>
        <source>Advanced Function</source>
        <translation>Advanced Function</translation>
    </message>
    <message>
        <source>Mouse sensitivity</source>
        <translation>Mouse sensitivity</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Pause/Play</source>
        <translation>Pause/Play</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>Volume up</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>Volume down</translation>
    </message>
    <message>
        <source>Increase brightness</source>
        <translation>Increase brightness</translation>
    </message>
    <message>
        <source>Decrease brightness</source>
        <translation>Decrease brightness</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>Double click</source>
        <translation>Double click</translation>
    </message>
    <message>
        <source>Triple click</source>
        <translation>Triple click</translation>
    </message>
    <message>
        <source>Right click</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>Right double click</source>
        <translation>Right double click</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Middle button</source>
        <translation>Middle button</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Scroll up</source>
        <translation>Scroll up</translation>
    </message>
    <message>
        <source>Scroll down</source>
        <translation>Scroll down</translation>
    </message>
    <message>
        <source>Scroll left</source>
        <translation>Scroll left</translation>
    </message>
    <message>
        <source>Scroll right</source>
        <translation>Scroll right</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Close window</translation>
    </message>
    <message>
        <source>Lock the computer</source>
        <translation>Lock the computer</translation>
    </message>
    <message>
        <source>Show desktop</source>
        <translation>Show desktop</translation>
    </message>
    <message>
        <source>Start screen</source>
        <translation>Start screen</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Previous tab</source>
        <translation>Previous tab</translation>
    </message>
    <message>
        <source>Next tab</source>
        <translation>Next tab</translation>
    </message>
    <message>
        <source>Display/hide notification</source>
        <translation>Display/hide notification</translation>
    </message>
    <message>
        <source>Play sound</source>
        <translation>Play sound</translation>
    </message>
    <message>
        <source>Launch program</source>
        <translation>Launch program</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>Open directory</translation>
    </message>
    <message>
        <source>Mouse speed adjustment</source>
        <translation>Mouse speed adjustment</translation>
    </message>
</context>
<context>
    <name>KItemFolder</name>
    <message>
        <source>Music File (*.mp3 *.wma *.wav *.ogg)</source>
        <translation>Music File (*.mp3 *.wma *.wav *.ogg)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Applications (*.exe)</source>
        <translation>Applications (*.exe)</translation>
    </message>
    <message>
        <source>File (*)</source>
        <translation>File (*)</translation>
    </message>
</context>
<context>
    <name>KItemSensitivity</name>
    <message>
        <source>Drag the scroll bar to adjust the mouse speed</source>
        <translation>Drag the scroll bar to adjust the mouse speed</translation>
    </message>
</context>
<context>
    <name>KKBCommon</name>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>EMail</source>
        <translation>EMail</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>Pause/Play</source>
        <translation>Pause/Play</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation>Previous track</translation>
    </message>
    <message>
        <source>Next track</source>
        <translation>Next track</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>Volume down</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>Volume up</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
</context>
<context>
    <name>KNetBase</name>
    <message>
        <source>Network connection error, please try later</source>
        <translation>Network connection error, please try later</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>Successful</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Signature error</source>
        <translation>Signature error</translation>
    </message>
    <message>
        <source>Remote call timeout</source>
        <translation>Remote call timeout</translation>
    </message>
    <message>
        <source>Wrong request</source>
        <translation>Wrong request</translation>
    </message>
    <message>
        <source>Request has expired</source>
        <translation>Request has expired</translation>
    </message>
    <message>
        <source>No access rights</source>
        <translation>No access rights</translation>
    </message>
    <message>
        <source>Lack of necessary parameters</source>
        <translation>Lack of necessary parameters</translation>
    </message>
    <message>
        <source>User does not exist</source>
        <translation>User does not exist</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>Invalid user</translation>
    </message>
    <message>
        <source>Mailbox or password error</source>
        <translation>Mailbox or password error</translation>
    </message>
    <message>
        <source>User login failed</source>
        <translation>User login failed</translation>
    </message>
    <message>
        <source>Registration failed</source>
        <translation>Registration failed</translation>
    </message>
    <message>
        <source>This mailbox has already been registered. Please register again with another mailbox</source>
        <translation>This mailbox has already been registered. Please register again with another mailbox</translation>
    </message>
    <message>
        <source>The old and new passwords are the same.</source>
        <translation>The old and new passwords are the same.</translation>
    </message>
    <message>
        <source>You are not a registered member yet, please register first</source>
        <translation>You are not a registered member yet, please register first</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>The two passwords input are inconsistent</translation>
    </message>
    <message>
        <source>Mailbox format error</source>
        <translation>Mailbox format error</translation>
    </message>
    <message>
        <source>Login timeout</source>
        <translation>Login timeout</translation>
    </message>
    <message>
        <source>Old password error</source>
        <translation>Old password error</translation>
    </message>
    <message>
        <source>The mailbox address cannot be blank</source>
        <translation>The mailbox address cannot be blank</translation>
    </message>
    <message>
        <source>The password cannot be blank</source>
        <translation>The password cannot be blank</translation>
    </message>
    <message>
        <source>Verification code has expired</source>
        <translation>Verification code has expired</translation>
    </message>
    <message>
        <source>The verification code has been sent too many times. Please try again tomorrow</source>
        <translation>The verification code has been sent too many times. Please try again tomorrow</translation>
    </message>
    <message>
        <source>Verification code error</source>
        <translation>Verification code error</translation>
    </message>
    <message>
        <source>You have verified, no need repeating</source>
        <translation>You have verified, no need repeating</translation>
    </message>
    <message>
        <source>Verification code error: Please fill in the verification code successfully verified at that time</source>
        <translation>Verification code error: Please fill in the verification code successfully verified at that time</translation>
    </message>
    <message>
        <source>The user has been frozen or logged out</source>
        <translation>The user has been frozen or logged out</translation>
    </message>
    <message>
        <source>The cell phone number cannot exceed 20 characters</source>
        <translation>The cell phone number cannot exceed 20 characters</translation>
    </message>
    <message>
        <source>The mailbox address length cannot exceed 50 characters</source>
        <translation>The mailbox address length cannot exceed 50 characters</translation>
    </message>
    <message>
        <source>Pet name length cannot exceed 50 characters</source>
        <translation>Pet name length cannot exceed 50 characters</translation>
    </message>
    <message>
        <source>The length of user name cannot exceed 50 characters</source>
        <translation>The length of user name cannot exceed 50 characters</translation>
    </message>
    <message>
        <source>Password length cannot exceed 20 characters</source>
        <translation>Password length cannot exceed 20 characters</translation>
    </message>
    <message>
        <source>Platform parameter error</source>
        <translation>Platform parameter error</translation>
    </message>
    <message>
        <source>User name cannot be blank</source>
        <translation>User name cannot be blank</translation>
    </message>
    <message>
        <source>Pet name cannot be blank</source>
        <translation>Pet name cannot be blank</translation>
    </message>
    <message>
        <source>Verification code cannot be empty</source>
        <translation>Verification code cannot be empty</translation>
    </message>
    <message>
        <source>Please input 6 digits of verification code</source>
        <translation>Please input 6 digits of verification code</translation>
    </message>
    <message>
        <source>This account has been disabled due to its being in too frequent operations</source>
        <translation>This account has been disabled due to its being in too frequent operations</translation>
    </message>
    <message>
        <source>The mailbox is not registered</source>
        <translation>The mailbox is not registered</translation>
    </message>
    <message>
        <source>Pet name must not exceed 21 characters, one Chinese character takes up 3 characters, one emoticon takes up 4 characters</source>
        <translation>Pet name must not exceed 21 characters, one Chinese character takes up 3 characters, one emoticon takes up 4 characters</translation>
    </message>
    <message>
        <source>Nicknames cannot contain sensitive words</source>
        <translation>Nicknames cannot contain sensitive words</translation>
    </message>
    <message>
        <source>Email cannot contain sensitive words</source>
        <translation>Email cannot contain sensitive words</translation>
    </message>
    <message>
        <source>System busy</source>
        <translation>System busy</translation>
    </message>
    <message>
        <source>Not connected to the network</source>
        <translation>Not connected to the network</translation>
    </message>
</context>
<context>
    <name>KSharedTipWidget</name>
    <message>
        <source>本地ip: </source>
        <translation>Local IP: </translation>
    </message>
    <message>
        <source>连接到: </source>
        <translation>Connected to: </translation>
    </message>
    <message>
        <source>未连接客户端</source>
        <translation>No client connected</translation>
    </message>
    <message>
        <source>在屏幕</source>
        <translation>At the screen&apos;s </translation>
    </message>
    <message>
        <source>左</source>
        <translation>left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>right</translation>
    </message>
    <message>
        <source>边缘切换鼠标</source>
        <translation> edge the mouse moves on</translation>
    </message>
</context>
<context>
    <name>KSureBtn</name>
    <message>
        <source>Sure</source>
        <translation>Sure</translation>
    </message>
</context>
<context>
    <name>KSyncBtn</name>
    <message>
        <source>Synchronization</source>
        <translation>Synchronization</translation>
    </message>
</context>
<context>
    <name>KSyncWidget</name>
    <message>
        <source>Download cloud settings</source>
        <translation>Download cloud settings</translation>
    </message>
    <message>
        <source>Upload to the current configuration settings</source>
        <translation>Upload to the current configuration settings</translation>
    </message>
</context>
<context>
    <name>KTxtSwitchShared</name>
    <message>
        <source>Shearboard function</source>
        <translation>Shearboard function</translation>
    </message>
    <message>
        <source>After this function is enabled, you can paste the clipboard contents of the device to the adjacent computer in the picture by cross-screen switching.</source>
        <translation>After this function is enabled, you can paste the clipboard contents of the device to the adjacent computer in the picture by cross-screen switching.</translation>
    </message>
</context>
<context>
    <name>KViewForgot1</name>
    <message>
        <source>Email account</source>
        <translation>Email account</translation>
    </message>
    <message>
        <source>In order to protect the account security, we will send a verification code to the mailbox.</source>
        <translation>In order to protect the account security, we will send a verification code to the mailbox.</translation>
    </message>
    <message>
        <source>Mailbox error</source>
        <translation>Mailbox error</translation>
    </message>
</context>
<context>
    <name>KViewForgot2</name>
    <message>
        <source>Please enter the verification code</source>
        <translation>Please enter the verification code</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>Resend</translation>
    </message>
    <message>
        <source>No verification mail?</source>
        <translation>No verification mail?</translation>
    </message>
    <message>
        <source>Please enter the correct verification code</source>
        <translation>Please enter the correct verification code</translation>
    </message>
</context>
<context>
    <name>KViewForgot3</name>
    <message>
        <source>New password</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Repeating password</source>
        <translation>Repeating password</translation>
    </message>
    <message>
        <source>Must be 6 characters or more</source>
        <translation>Must be 6 characters or more</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>The two passwords input are inconsistent</translation>
    </message>
</context>
<context>
    <name>KViewForgot5</name>
    <message>
        <source>1. The email address is not correct</source>
        <translation>1. The email address is not correct</translation>
    </message>
    <message>
        <source>2. Verification mail has not been sent out due to delay and other reasons</source>
        <translation>2. Verification mail has not been sent out due to delay and other reasons</translation>
    </message>
    <message>
        <source>3. The verification mail is judged by the receiving mailbox server as spam and automatically transferred it to the trash can.</source>
        <translation>3. The verification mail is judged by the receiving mailbox server as spam and automatically transferred it to the trash can.</translation>
    </message>
    <message>
        <source>If the verification mail is not found in any of the above ways, you can click on the re-send button on the verification interface to send again or re-register it if using another email address</source>
        <translation>If the verification mail is not found in any of the above ways, you can click on the re-send button on the verification interface to send again or re-register it if using another email address</translation>
    </message>
</context>
<context>
    <name>MCPairMutiThreadWork</name>
    <message>
        <source>Not detected equipment</source>
        <translation>Not detected equipment</translation>
    </message>
</context>
<context>
    <name>MouseCommunitiyNewDevice</name>
    <message>
        <source>Failed to match</source>
        <translation>Failed to match</translation>
    </message>
    <message>
        <source>Failed to init</source>
        <translation>Failed to init</translation>
    </message>
    <message>
        <source>Matched successfully</source>
        <translation>Matched successfully</translation>
    </message>
</context>
<context>
    <name>PageMain</name>
    <message>
        <source>tips: </source>
        <translation>tips: </translation>
    </message>
    <message>
        <source>Succeeded to upload configuration</source>
        <translation>Succeeded to upload configuration</translation>
    </message>
    <message>
        <source>Failed to upload configuration</source>
        <translation>Failed to upload configuration</translation>
    </message>
    <message>
        <source>Succeeded to download configuration</source>
        <translation>Succeeded to download configuration</translation>
    </message>
    <message>
        <source>Failed to download configuration</source>
        <translation>Failed to download configuration</translation>
    </message>
    <message>
        <source> Welcome back</source>
        <translation> Welcome back</translation>
    </message>
    <message>
        <source>Successful register</source>
        <translation>Successful register</translation>
    </message>
    <message>
        <source>Recovered successfully</source>
        <translation>Recovered successfully</translation>
    </message>
</context>
<context>
    <name>PageMainHead</name>
    <message>
        <source>Sign in</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>2.4MatchCode</source>
        <translation>2.4MatchCode</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Cross-screen</source>
        <translation>Cross-screen</translation>
    </message>
</context>
<context>
    <name>PageUnpair</name>
    <message>
        <source>Not detected equipment</source>
        <translation>Not detected equipment</translation>
    </message>
    <message>
        <source>Make sure that the equipment connection is open</source>
        <translation>Make sure that the equipment connection is open</translation>
    </message>
</context>
<context>
    <name>UIManager</name>
    <message>
        <source>ZB310ADriver Running...</source>
        <translation>ZB310ADriver Running...</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
