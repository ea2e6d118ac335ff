#include "accounts/SecretServiceKeychain.h"

#include "platform/Logging.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace oravel {

SecretServiceKeychain::SecretServiceKeychain(QString service)
    : m_service(std::move(service))
{
}

Keychain::ReadResult SecretServiceKeychain::read(const QString &account)
{
    if (m_unavailable)
        return m_session.read(account);

    QKeychain::ReadPasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    switch (job.error()) {
    case QKeychain::NoError:
        return { ReadStatus::found, job.binaryData() };
    case QKeychain::EntryNotFound:
        return {};
    default:
        becomeUnavailable(job.errorString());
        return m_session.read(account);
    }
}

void SecretServiceKeychain::write(const QString &account, const QByteArray &data, WriteDone done)
{
    if (m_unavailable) {
        m_session.write(account, data, std::move(done));
        return;
    }
    // QtKeychain runs its jobs one after another, so writes land in order.
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    job->setBinaryData(data);
    if (done) {
        QObject::connect(
            job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
                done(finished->error() == QKeychain::NoError);
            });
    }
    job->start();
}

void SecretServiceKeychain::remove(const QString &account)
{
    if (m_unavailable)
        m_session.remove(account);
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    job->start();
}

void SecretServiceKeychain::becomeUnavailable(const QString &reason)
{
    m_unavailable = true;
    qCWarning(lcAccounts).nospace().noquote()
        << "Secret Service unavailable (" << reason << "); keeping credentials in memory for this session.";
}

} // namespace oravel
