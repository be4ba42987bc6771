#pragma once
// Error kinds. Each carries the text that the user sees; the kind tells callers
// which failures they may handle themselves.

#include <QString>
#include <exception>

class EError : public std::exception
{
public:
    explicit EError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// No acknowledgement in time ("Multiplexer does not respond").
class ETimeOut : public EError
{
public:
    using EError::EError;
};

// A talker ID that the rules refuse.
class ETalkerID : public EError
{
public:
    using EError::EError;
};

// Bootloader communication failure.
class ECommError : public EError
{
public:
    using EError::EError;
};

// File input/output (firmware files, configuration files).
class EInOutError : public EError
{
public:
    using EError::EError;
};

// A text that does not convert to a number.
class EConvertError : public EError
{
public:
    using EError::EError;
};

// The socket layer's error, with its own text.
class ESocketError : public EError
{
public:
    using EError::EError;
};
