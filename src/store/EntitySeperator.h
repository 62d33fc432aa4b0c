#pragma once

// A marker row between groups of a grouped task list and after its last row;
// never stored.
class EntitySeperator
{
};
