#!/usr/bin/env python3
"""Writes the seed inputs of the account-service fuzzer into corpus/.

An input is: byte 0 the request path (its index in AccountPath::all(), one
past the end for an unknown path), byte 1 the length of the token that
follows, the token, then the request body. The harness has registered
ann@example.com (password secret12) before the first input.
"""

import json
import os

PATHS = ["login", "register", "updatePassword", "findPassword", "validatePassword",
         "newPassword", "version", "configSave", "configGet", "unknown"]


def request(path, body, token=b""):
    if not isinstance(body, bytes):
        body = json.dumps(body, ensure_ascii=False, separators=(",", ":")).encode()
    return bytes([PATHS.index(path), len(token)]) + token + body


SEEDS = {
    "login": request("login", {"email": "ann@example.com", "password": "secret12"}),
    "login-wrong-password": request("login", {"email": "ann@example.com", "password": "wrong123"}),
    "login-fields-not-strings": request("login", {"email": 5, "password": ["secret12"]}),
    "register": request("register", {"nickname": "Bob", "email": "bob@example.com",
                                     "password": "hunter22", "rePassword": "hunter22"}),
    "register-chinese-nickname": request("register", {"nickname": "张三丰", "email": "zs@example.com",
                                                      "password": "abc12345", "rePassword": "abc12345"}),
    "register-passwords-differ": request("register", {"nickname": "C", "email": "c@example.com",
                                                      "password": "abc12345", "rePassword": "abc12346"}),
    "update-password-bad-token": request("updatePassword", {"password": "secret12", "rePassword": "secret34"},
                                         b"Bearer 0123456789abcdef"),
    "find-password": request("findPassword", {"email": "ann@example.com"}),
    "validate-code": request("validatePassword", {"email": "ann@example.com", "captcha": "123456"}),
    "new-password": request("newPassword", {"email": "ann@example.com", "captcha": "123456",
                                            "password": "secret99"}),
    "version": request("version", {"versionType": "ZB310ADriver"}),
    "config-save-bad-token": request("configSave", {"configType": "button", "configContent": "[]",
                                                    "filePath": "a/b.ini"}, b"token"),
    "config-get-no-token": request("configGet", {"configType": "button"}),
    "unknown-path": request("unknown", {}),
    "body-not-json": request("login", b"email=ann@example.com&password=secret12"),
    "body-array": request("register", b"[1,2,3]"),
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)
    print("wrote %d seeds to %s" % (len(SEEDS), folder))
