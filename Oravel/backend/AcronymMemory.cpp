#include "backend/AcronymMemory.h"

#include "model/UnicodeText.h"

namespace oravel {

AcronymMemory::AcronymMemory(const QStringList &initial)
{
    QMutexLocker locker(&m_lock);
    record(initial);
}

void AcronymMemory::reset(const QStringList &items)
{
    QMutexLocker locker(&m_lock);
    m_expanded.clear();
    m_seen.clear();
    ++m_epochValue;
    record(items);
}

bool AcronymMemory::recordIfEpoch(qint64 capturedEpoch, const QStringList &items)
{
    QMutexLocker locker(&m_lock);
    if (m_epochValue != capturedEpoch)
        return false;
    record(items);
    return true;
}

QStringList AcronymMemory::expanded() const
{
    QMutexLocker locker(&m_lock);
    return m_expanded;
}

qint64 AcronymMemory::epochValue() const
{
    QMutexLocker locker(&m_lock);
    return m_epochValue;
}

void AcronymMemory::record(const QStringList &items)
{
    for (const QString &item : items) {
        // Only spaces and tabs: a line break stays part of the entry.
        const QString trimmed = UnicodeText::trimSpacesAndTabs(item).toString();
        // Canonically equivalent spellings count as one entry.
        const QString key = trimmed.normalized(QString::NormalizationForm_C);
        if (trimmed.isEmpty() || m_seen.contains(key))
            continue;
        m_seen.insert(key);
        m_expanded.append(trimmed);
    }
}

} // namespace oravel
