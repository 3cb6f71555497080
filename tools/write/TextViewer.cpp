// TextViewer: loading, decoding and showing the file.
#include "tools/write/TextViewer.h"

#include "logbook/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace tollmark {

TextViewer::TextViewer(QWidget *parent) : QWidget(parent), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextViewer"));
    setWindowTitle(QStringLiteral("Write"));
    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setReadOnly(true);
    // Set after setReadOnly(), which replaces the interaction flags itself; in the other order the
    // text could not be selected from the keyboard.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    // About 80 columns and 40 lines of the fixed font.
    const QFontMetrics metrics(m_text->font());
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 82 + 40, metrics.lineSpacing() * 40);
}

QString TextViewer::decode(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error at once; otherwise it
    // would be held back for a next call and hasError() would miss it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        const std::string converted = fromWindows1252(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        text = QString::fromStdString(converted);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Pairs go first: with lone CRs replaced before them, "a\r\nb" would become "a\n\nb", with a
    // blank line too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

Status TextViewer::open(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(name + QStringLiteral(" - Write"));
    QFile file(path);
    QString reason;
    if (QFileInfo(path).isDir())
        reason = QStringLiteral("it is a folder");
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (reason.isEmpty()) {
        const QByteArray bytes = file.readAll();
        // readAll() reports no failure in its result, so the error state is asked; after a failure
        // the bytes already read are dropped and the pane shows the message.
        if (file.error() == QFileDevice::NoError) {
            m_text->setPlainText(decode(bytes));
            return Status::success();
        }
        reason = file.errorString();
    }
    // Both values go into one arg() call, so a "%2" within the path stays as it is.
    const QString message = QStringLiteral("%1 cannot be shown: %2").arg(path, reason);
    m_text->setPlainText(message);
    return Status::failure(message.toStdString());
}

void TextViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tollmark
