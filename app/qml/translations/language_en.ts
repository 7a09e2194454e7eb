<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
</TS>
