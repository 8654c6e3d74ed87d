#include "languagetable.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {
LanguageTable *s_table = nullptr;
}

bool LanguageTable::load(const QString &filePath)
{
    QFile file(filePath);
    bool complete = false;
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader reader(&file);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("string"))
                m_texts.append(reader.readElementText());
        }
        // Texts read before an XML error are kept; the rest is ignored.
        complete = !reader.hasError();
    }
    m_count = int(m_texts.size());
    return complete && m_count > 0;
}

bool loadLanguageTable(const QString &filePath)
{
    // An older table is not deleted: texts handed out from it stay valid.
    s_table = new LanguageTable;
    return s_table->load(filePath);
}

QString languageText(int id)
{
    if (!s_table || id < 0 || id >= s_table->count())
        return QString();
    return s_table->texts().at(id);
}

void freeLanguageTable()
{
    delete s_table;
    s_table = nullptr;
}
