// TDataSource: links one table to any number of data-aware controls, which listen to its
// signals. While the table's controls are disabled only updateRecordRequested is sent; when they
// are enabled again, dataChanged (and stateChanged if the state moved) tells them to catch up.
// A slot of updateRecordRequested may throw (a typed text that does not convert): the post that
// asked is then not done.
#pragma once

#include <QObject>

#include "platform/data/table.h"

namespace tavrin::platform {

class TDataSource : public QObject {
    Q_OBJECT

public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    void SetDataSet(TTable* table);
    TTable* DataSet() const { return table_; }
    TDataSetState State() const;  // dsInactive without a table

signals:
    void dataSetChanged();              // another table (or none) is attached
    void stateChanged();                // inactive, browse, edit, insert
    void dataChanged();                 // rows, their order or their values may all differ
    void scrolled();                    // another row became current
    void recordChanged(TField* field);  // a value of the current row changed
    void updateRecordRequested();       // hand the text of an open editor to its field now

private:
    friend class TTable;
    TTable* table_ = nullptr;
};

}  // namespace tavrin::platform
