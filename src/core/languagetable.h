#pragma once

#include <QString>
#include <QStringList>

// The texts of one language file: entry n is the text of the n-th "string"
// element of the file, at any depth, in document order.
class LanguageTable
{
public:
    // False when the file cannot be read, is not well-formed to its end or
    // holds no text; the texts read before an error are kept all the same.
    bool load(const QString &filePath);

    int count() const { return m_count; }
    const QStringList &texts() const { return m_texts; }

private:
    int m_count = 0;
    QStringList m_texts;
};

// Makes the file's table the current one; the result is that of load().
bool loadLanguageTable(const QString &filePath);
// The text of a language id; empty when the table has no such entry.
QString languageText(int id);
void freeLanguageTable();
