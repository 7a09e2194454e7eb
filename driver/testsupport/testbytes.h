#pragma once

#include <QByteArray>

#include <initializer_list>

// A report or request body written as a list of byte values.
inline QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(v));
    return a;
}
