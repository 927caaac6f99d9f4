// The decks of the shared test corpus. The corpus is not part of the project:
// tests that use it skip when it is absent.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace pellavo::formats::testing {

// Absolute paths of the corpus's PPTX files, by name; empty without a corpus.
inline QStringList pptxCorpusFiles()
{
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}

// Absolute paths of the corpus's ODP files, by name; empty without a corpus.
inline QStringList odpCorpusFiles()
{
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus"));
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}

// Absolute paths of the template decks saved as PPTX (the native ODP decks
// with their many masters, layouts and pictures, converted), by name; empty
// where they were not made. PELLAVO_TEMPLATE_DECKS names another folder.
inline QStringList pptxTemplateFiles()
{
    const QString folder = qEnvironmentVariable("PELLAVO_TEMPLATE_DECKS", QStringLiteral("/tmp/m_exp/templates"));
    QStringList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}

} // namespace pellavo::formats::testing
