/*
 * Holds a contact group's settings and member lists in memory, with no link to the store. Setters
 * replace whole values, while contacts() also lets a caller edit the member list in place. Nothing
 * is checked here, neither duplicates nor null pointers.
 */
#pragma once

#include <QString>
#include <optional>
#include <vector>

class EntityCompany;
class EntityContactCategory;
class EntityContacts;

// What the contact-group window and the people filter collect before the
// group record exists.
class QMContactGroup
{
public:
    std::optional<qint64> criteria() const { return m_criteria; }
    void setCriteria(std::optional<qint64> v) { m_criteria = v; }
    QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    std::optional<bool> allCompanies() const { return m_allCompanies; }
    void setAllCompanies(std::optional<bool> v) { m_allCompanies = v; }
    std::optional<bool> allCategories() const { return m_allCategories; }
    void setAllCategories(std::optional<bool> v) { m_allCategories = v; }
    std::optional<bool> useGeneralFilter() const { return m_useGeneralFilter; }
    void setUseGeneralFilter(std::optional<bool> v) { m_useGeneralFilter = v; }
    // Returns a copy of the list, so changing the result leaves the group as it was; use
    // setCategories() to change it.
    std::vector<EntityContactCategory *> categories() const { return m_categories; }
    void setCategories(const std::vector<EntityContactCategory *> &v) { m_categories = v; }
    std::vector<EntityCompany *> companies() const { return m_companies; }
    void setCompanies(const std::vector<EntityCompany *> &v) { m_companies = v; }
    // Mutable: the window adds and removes members one by one.
    std::vector<EntityContacts *> &contacts() { return m_contacts; }
    const std::vector<EntityContacts *> &contacts() const { return m_contacts; }
    // Replaces the whole list, which invalidates iterators into the one that contacts() gave out.
    void setContacts(const std::vector<EntityContacts *> &v) { m_contacts = v; }

private:
    // Empty until set, which stays distinct from a chosen 0; the optional flags below likewise
    // tell unset from false.
    std::optional<qint64> m_criteria;
    QString m_title;
    std::optional<bool> m_allCompanies;
    std::optional<bool> m_allCategories;
    std::optional<bool> m_useGeneralFilter;
    // The pointers in these lists are not owned: the records must outlive their use here.
    std::vector<EntityContactCategory *> m_categories;
    std::vector<EntityCompany *> m_companies;
    std::vector<EntityContacts *> m_contacts;
};
