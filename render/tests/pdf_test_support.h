// Reading back the PDFs the writer tests make: qpdf's check, pdftotext, object
// bodies with their streams inflated; the export through its worker.
#pragma once

#include "render/pdf/pdf_exporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <vector>

namespace pdf_test_support {

inline const QString kQpdf = QStringLiteral("/usr/bin/qpdf");

// Whether the tools below can be run: clang 14's ThreadSanitizer fails its own
// check when Qt starts a process (it clones), so under it they count as absent
// and the ordinary build reads the files back.
inline bool canRunTools()
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return false;
#endif
#endif
    return true;
}

// qpdf --check on the bytes: its output when it fails, empty when it passes,
// none when qpdf is not installed.
inline std::optional<QString> qpdfProblems(const QByteArray& pdf)
{
    if (!canRunTools() || !QFile::exists(kQpdf))
        return std::nullopt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QProcess qpdf;
    qpdf.start(kQpdf, {QStringLiteral("--check"), path});
    qpdf.waitForFinished(60000);
    const QString output = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    // qpdf exits with 3 on warnings: only a clean 0 passes.
    if (qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0)
        return QString();
    return output.isEmpty() ? QStringLiteral("qpdf failed") : output;
}

inline QByteArray inflateStream(const QByteArray& data)
{
    z_stream s{};
    EXPECT_EQ(inflateInit(&s), Z_OK);
    QByteArray out;
    std::vector<Bytef> buf(1 << 16);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = buf.data();
        s.avail_out = uInt(buf.size());
        rc = inflate(&s, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size() - s.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&s);
    return out;
}

// The creation date is the only part of a file that differs between two writes.
inline QByteArray undated(QByteArray pdf)
{
    const qsizetype at = pdf.indexOf("/CreationDate (");
    return at < 0 ? pdf : pdf.remove(at, pdf.indexOf(')', at) - at + 1);
}

// The body of object n, streams inflated.
inline QByteArray objectBody(const QByteArray& pdf, int n)
{
    const QByteArray head = '\n' + QByteArray::number(n) + " 0 obj\n";
    const qsizetype start = pdf.indexOf(head);
    if (start < 0)
        return {};
    const qsizetype from = start + head.size();
    const qsizetype end = pdf.indexOf("\nendobj\n", from);
    QByteArray body = pdf.mid(from, end - from);
    const qsizetype streamAt = body.indexOf(">>\nstream\n");
    if (streamAt >= 0 && body.contains("/FlateDecode")) {
        const qsizetype dataAt = streamAt + 10;
        const qsizetype dataEnd = body.lastIndexOf("\nendstream");
        body = body.left(dataAt) + inflateStream(body.mid(dataAt, dataEnd - dataAt));
    }
    return body;
}

inline std::vector<int> refsIn(const QByteArray& text)
{
    std::vector<int> out;
    static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    for (auto it = ref.globalMatch(QString::fromLatin1(text)); it.hasNext();)
        out.push_back(it.next().captured(1).toInt());
    return out;
}

// The page objects in order, from the page tree.
inline std::vector<int> pagesOf(const QByteArray& pdf)
{
    static const QRegularExpression kids(QStringLiteral("/Kids \\[([^\\]]*)\\]"));
    const auto m = kids.match(QString::fromLatin1(pdf));
    return m.hasMatch() ? refsIn(m.captured(1).toLatin1()) : std::vector<int>{};
}

// The inflated content stream of a page.
inline QByteArray contentsOf(const QByteArray& pdf, int page)
{
    const QByteArray body = objectBody(pdf, page);
    const auto refs = refsIn(body.mid(body.indexOf("/Contents")));
    if (refs.empty())
        return {};
    const QByteArray stream = objectBody(pdf, refs.front());
    return stream.mid(stream.indexOf(">>\nstream\n") + 10);
}

// Every stream of the file inflated, one after the other: for checks of what was
// drawn wherever it went (pages, forms, masks).
inline QByteArray allStreams(const QByteArray& pdf)
{
    QByteArray out;
    static const QRegularExpression head(QStringLiteral("\\n(\\d+) 0 obj\\n"));
    for (auto it = head.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const QByteArray body = objectBody(pdf, it.next().captured(1).toInt());
        const qsizetype at = body.indexOf(">>\nstream\n");
        if (at >= 0 && body.contains("/FlateDecode"))
            out += body.mid(at + 10) + '\n';
    }
    return out;
}

// The PDF written as a file in `dir`, for a tool to read.
inline QString pdfFileIn(const QTemporaryDir& dir, const QByteArray& pdf)
{
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    return path;
}

// The text pdftotext reads from the file (layout order); none when it is not installed.
inline std::optional<QString> pdfText(const QByteArray& pdf)
{
    const QString tool = QStringLiteral("/usr/bin/pdftotext");
    if (!canRunTools() || !QFile::exists(tool))
        return std::nullopt;
    QTemporaryDir dir;
    const QString path = pdfFileIn(dir, pdf);
    QProcess run;
    run.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    run.waitForFinished(60000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The first page as pdftoppm draws it at that resolution; none when it is not installed.
inline std::optional<QImage> firstPageImage(const QByteArray& pdf, int dpi)
{
    const QString tool = QStringLiteral("/usr/bin/pdftoppm");
    if (!canRunTools() || !QFile::exists(tool))
        return std::nullopt;
    QTemporaryDir dir;
    const QString path = pdfFileIn(dir, pdf);
    QProcess run;
    run.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     path, dir.filePath(QStringLiteral("page"))});
    run.waitForFinished(60000);
    QImage page(dir.filePath(QStringLiteral("page.png")));
    EXPECT_FALSE(page.isNull()) << run.readAllStandardError().toStdString();
    return page;
}

// Fails the test with qpdf's words when the file does not pass its check.
inline void expectQpdfClean(const QByteArray& pdf)
{
    if (const auto problems = qpdfProblems(pdf)) {
        EXPECT_TRUE(problems->isEmpty()) << problems->toStdString();
    } else {
        std::cout << "qpdf is not installed: the file was not checked\n";
    }
}

// The export as the program runs it, fed from this thread's event loop: every reply
// in order, the last one done or failed (unless two minutes pass without). onReply
// sees each reply as it comes.
// The file the worker's answers carry: every progress's bytes, then done's; null
// when the worker did not answer done.
inline QByteArray workerPdf(const std::vector<pellavo::render::PdfExportReply>& replies)
{
    using namespace pellavo::render;
    QByteArray pdf;
    for (const auto& reply : replies) {
        if (const auto* progress = std::get_if<PdfExportProgress>(&reply))
            pdf += progress->bytes;
        else if (const auto* done = std::get_if<PdfExportDone>(&reply))
            return pdf + done->rest;
    }
    return {};
}

inline std::vector<pellavo::render::PdfExportReply> exportThroughWorker(
    pellavo::render::PdfPrepass& prepass, std::vector<pellavo::render::PdfExportSlide> slides,
    std::vector<pellavo::render::PdfExportPage> pages, const pellavo::render::PdfWriteSettings& settings,
    int ahead = 2, const std::function<void(const pellavo::render::PdfExportReply&)>& onReply = {})
{
    using namespace pellavo::render;
    QObject context;
    QEventLoop loop;
    std::vector<PdfExportReply> got;
    {
        PdfExporter exporter(
            [&](const PdfExportReply& reply) {
                got.push_back(reply);
                if (onReply)
                    onReply(reply);
                if (!std::holds_alternative<PdfExportProgress>(reply))
                    loop.quit();
            },
            &context);
        exporter.exportPages(prepass, std::move(slides), std::move(pages), settings, ahead);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Whatever the worker answered before it ended arrives now.
    QCoreApplication::processEvents();
    return got;
}

} // namespace pdf_test_support
