#pragma once

class QObject;

// What one walk of an accessible tree read.
struct TAccessibleWalk
{
    int Nodes = 0;
    long long Characters = 0; // of every text read, so that none of it is left unread
};

// Reads the accessible tree below root as a screen reader does when it takes in a window:
// every node's role, state, extent, name, description and value, for text its length and the
// line at the caret, for a table its size, its headers and the cells of one screenful (not
// every cell of every row, which no reader asks for).
TAccessibleWalk WalkAccessibleTree(QObject* root);
