/*
 * Steps through an argument list one at a time, keeping an index that starts before the first
 * argument, whether "--" was seen, and any inline value split off a long option. takeValue
 * consumes either that inline value or the following argument. It advances the same index, so the
 * next call to next() skips an argument already used as a value.
 */
#include "cli/ArgumentWalker.h"

bool ArgumentWalker::next()
{
    while (++m_index < m_arguments.size()) {
        const QString &argument = m_arguments[m_index];
        // Cleared for every argument, so an inline value left unused by the previous option never
        // reaches the next one.
        m_inlineValue.reset();
        if (!m_optionsEnded && argument == QLatin1String("--")) {
            m_optionsEnded = true;
            continue;
        }
        // For example "-o" is an option and "-" alone is not; after "--", even "-x" counts as a
        // file.
        m_isOption = !m_optionsEnded && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
        m_current = argument;
        if (m_isOption && argument.startsWith(QLatin1String("--"))) {
            const qsizetype eq = argument.indexOf(QLatin1Char('='));
            // Only "--" options are split: "--port=COM1" gives current "--port" with inline value
            // "COM1", while "-o=x" keeps its whole text as the name.
            if (eq > 0) {
                m_inlineValue = argument.mid(eq + 1);
                m_current = argument.left(eq);
            }
        }
        return true;
    }
    return false;
}

bool ArgumentWalker::takeValue(QString *value)
{
    if (m_inlineValue) {
        *value = *std::exchange(m_inlineValue, std::nullopt);
        return true;
    }
    // At the last argument there is no value; the index stays where it is.
    if (m_index + 1 >= m_arguments.size())
        return false;
    *value = m_arguments[++m_index];
    return true;
}

bool ArgumentWalker::takeNonBlankValue(QString *value, const char *what, QString *error)
{
    // Whitespace-only text counts as blank. On failure `value` may still hold the blank text that
    // was consumed.
    if (takeValue(value) && !value->trimmed().isEmpty())
        return true;
    *error = QStringLiteral("%1 needs %2").arg(m_current, QLatin1String(what));
    return false;
}
