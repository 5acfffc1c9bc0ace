#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Walks a command's arguments the way every velka-cli command reads them: "--name value" or
// "--name=value", "--" ends the options, "-" is a file (standard input or output).
class ArgumentWalker
{
public:
    explicit ArgumentWalker(const QStringList &arguments) : m_arguments(arguments) {}

    // Moves to the next argument; false after the last.
    bool next();
    // An option (not a file and not after "--"); "--" itself is taken here and skipped.
    bool isOption() const { return m_isOption; }
    // The option's name without an inline "=value", or the file's name.
    const QString &current() const { return m_current; }
    // The option's value: its inline one, else the next argument. False when there is none.
    bool takeValue(QString *value);
    // As takeValue, but a missing or blank value sets `error` to say what the option needs.
    bool takeNonBlankValue(QString *value, const char *what, QString *error);

private:
    QStringList m_arguments;
    int m_index = -1;
    bool m_optionsEnded = false;
    bool m_isOption = false;
    QString m_current;
    std::optional<QString> m_inlineValue;
};
