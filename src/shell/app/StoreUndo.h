#pragma once

class ObjectStore;
class StoreUndoLog;

// Undo and Redo of the store's changes, for the Edit menu when no text
// field has the keyboard: the active store's last group of changes is
// reverted (or made again), saved through the usual save so that the
// did-save upkeep follows, and every open screen reloads ("iCloudChange").
class StoreUndo
{
public:
    // The active store when it is open; asking never opens one.
    static ObjectStore *activeStore();
    static StoreUndoLog *activeLog();
    static bool canUndo();
    static bool canRedo();
    // False when there was nothing to undo (or redo).
    static bool undo();
    static bool redo();
    // A store switch: neither store's steps carry over.
    static void clearAll();

private:
    static void saveAndReload(StoreUndoLog *log);
};
