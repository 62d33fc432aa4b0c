#pragma once

#include <QString>
#include <optional>

// A place chosen in the location picker before a location record exists.
class QMLocation
{
public:
    std::optional<double> latitude() const { return m_latitude; }
    void setLatitude(std::optional<double> v) { m_latitude = v; }
    std::optional<double> longitude() const { return m_longitude; }
    void setLongitude(std::optional<double> v) { m_longitude = v; }
    QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }

private:
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    QString m_title;
};
