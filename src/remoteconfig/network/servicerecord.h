#pragma once

// The record of a network service page as the device sent it, the form
// bound to it, and the query and write of its parameter (head, and an
// optional element). Bytes the form does not bind go back as read.

#include "remoteconfig/framework/fieldform.h"

#include <QByteArray>

class QLUFactory;

class ServiceRecord
{
public:
    ServiceRecord(int paramId, int size) : m_paramId(paramId), m_record(size, '\0') {}

    RemoteConfig::FieldForm &form() { return m_form; }
    const QByteArray &record() const { return m_record; }
    const QByteArray &element() const { return m_element; }
    bool loaded() const { return m_loaded; }

    // Queries the head (the record's own size in its first word) and, when
    // elementSize is set, one element; success fills the form. 0 success.
    int query(QLUFactory *session, bool defaults, int elementSize = 0);
    // The record with the form's bytes over it; null when a control holds
    // a value the record cannot take (the control says why).
    QWidget *refusal() const { return m_form.refusal(); }
    QByteArray build() const;
    // Writes head (and element when not empty); on success the record is
    // what was written.
    int write(QLUFactory *session, const QByteArray &head, const QByteArray &element = {});

private:
    int m_paramId;
    RemoteConfig::FieldForm m_form;
    QByteArray m_record;
    QByteArray m_element;
    bool m_loaded = false;
};
