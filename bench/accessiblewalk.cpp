/*
 * Counts the nodes and the characters of text met on a depth-first pass through an accessible
 * tree. Walk reads a node and recurses into its children, except at a table, where ReadTable takes
 * over and the descent ends. Both ways lead through Read and Count, which add to the one Result
 * that WalkAccessibleTree hands back. A root without a valid interface gives a result of zeros.
 */
#include "accessiblewalk.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleTableInterface>
#include <QAccessibleTextInterface>

#include <algorithm>

namespace {

// The rows of a table a reader asks for: about what a window shows at once.
constexpr int kScreenfulRows = 40;

class TWalker
{
public:
    TAccessibleWalk Result;

    void Walk(QAccessibleInterface* node)
    {
        if (!node || !node->isValid())
            return;
        Read(*node);
        // The table itself has been counted by Read by now; its children are not walked, or rows
        // past the screenful would be read too.
        if (QAccessibleTableInterface* table = node->tableInterface()) {
            ReadTable(*table);
            return;
        }
        const int children = node->childCount();
        for (int i = 0; i < children; ++i)
            Walk(node->child(i));
    }

private:
    void Read(QAccessibleInterface& node)
    {
        ++Result.Nodes;
        // Calls into the widgets' own library: made whether or not their answers are used.
        static_cast<void>(node.role());
        static_cast<void>(node.state());
        static_cast<void>(node.rect());
        Count(node.text(QAccessible::Name));
        Count(node.text(QAccessible::Description));
        if (QAccessibleTextInterface* text = node.textInterface()) {
            // A log of many thousand lines is read around the caret, not whole.
            int start = 0;
            int end = 0;
            const int length = text->characterCount();
            // A caret behind the last character is moved onto it: with 10 characters, position 10
            // becomes 9. An empty text gives at most 0.
            const int caret = std::min(text->cursorPosition(), std::max(length - 1, 0));
            Count(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end));
        } else {
            Count(node.text(QAccessible::Value));
        }
    }

    void ReadTable(QAccessibleTableInterface& table)
    {
        const int rows = table.rowCount();
        const int columns = table.columnCount();
        Count(table.summary() ? table.summary()->text(QAccessible::Name) : QString());
        for (int column = 0; column < columns; ++column)
            Count(table.columnDescription(column));
        for (int row = 0; row < std::min(rows, kScreenfulRows); ++row) {
            for (int column = 0; column < columns; ++column) {
                // Cells go to Read, not Walk, so nothing nested in a cell is visited.
                if (QAccessibleInterface* cell = table.cellAt(row, column))
                    Read(*cell);
            }
        }
    }

    void Count(const QString& text) { Result.Characters += text.size(); }
};

} // namespace

TAccessibleWalk WalkAccessibleTree(QObject* root)
{
    TWalker walker;
    walker.Walk(QAccessible::queryAccessibleInterface(root));
    return walker.Result;
}
