#pragma once

#include <QDate>
#include <libical/ical.h>
#include <vector>

// The instances of a yearly rule as RFC 5545 gives them, for the rules
// libical's iterator gets wrong: with BYWEEKNO it hands back a week that
// begins in the December before out of order, ahead of the rest (a walk
// that takes its output as sorted stops there), and with BYMONTHDAY but no
// BYMONTH it keeps to DTSTART's month, where RFC 5545's table expands the
// month days over every month and BYDAY then limits them. Wall-clock times,
// ascending; COUNT and UNTIL are the caller's.
class YearlyRuleWalk
{
public:
    // Whether libical's iterator goes wrong on this rule (and this walk
    // gives it).
    static bool handles(const icalrecurrencetype &rule);

    YearlyRuleWalk(const icalrecurrencetype &rule, const icaltimetype &dtstart);
    // The next instance at or after DTSTART (and the start set), or a null
    // time once past the year 9999.
    icaltimetype next();
    // Goes on from the first instance at or after from.
    void setStart(const icaltimetype &from);

private:
    // The instances of the rule's period of year, sorted, in wall seconds.
    void fillYear(int year);
    std::vector<QDate> datesOfYear(int year) const;

    icalrecurrencetype m_rule;
    icaltimetype m_dtstart;
    int m_interval = 1;
    int m_year = 0;
    qint64 m_from = 0;  // no instance before this (wall seconds)
    qint64 m_last = -1; // the last one handed back, once one was
    bool m_handedOne = false;
    std::vector<qint64> m_instances;
    size_t m_next = 0;
};
