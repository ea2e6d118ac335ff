#include "LogCapture.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace oravel::test {

namespace {

QByteArray activeCategory;
QStringList *activeMessages = nullptr;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (activeMessages && context.category && activeCategory == context.category) {
        activeMessages->append(message);
        return;
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

LogCapture::LogCapture(QByteArray category)
    : m_category(std::move(category))
{
    activeCategory = m_category;
    activeMessages = &m_messages;
    previous = qInstallMessageHandler(capture);
    QLoggingCategory::setFilterRules(QString::fromLatin1(m_category + ".debug=true"));
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    activeMessages = nullptr;
}

} // namespace oravel::test
