// The document's layer attributes by layer/datatype pair.
//
// Pairs of layers 0 to 255 with datatypes 0 to 255 have a cell of their own
// at layer * 257 + datatype + 1, found with one index computation and one
// atomic load, so the painters need no map, lock or allocation per element.
// Any other pair (layers and datatypes run to 65535) lives in an overflow map
// behind a lock; no cell is ever addressed for it.
//
// The table owns its entries. Creating a missing entry is one atomic step: the
// drawing thread and the GUI thread asking for the same pair at once get the
// same entry, fully built before anyone can see it.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "layers/core/LayerStatus.h"

class CLayerTable {
 public:
  static constexpr int kRows = 256;
  static constexpr int kCellsPerRow = 257;
  static constexpr int kCells = kRows * kCellsPerRow;  // 65,792

  // Makes the entry of a missing pair; the table owns what it returns.
  using Factory = LayerStatus* (*)(uint16_t layer, uint16_t datatype);

  CLayerTable();
  ~CLayerTable();
  CLayerTable(const CLayerTable&) = delete;
  CLayerTable& operator=(const CLayerTable&) = delete;

  // The cell of the pair, or -1 when the pair has none.
  static int CellIndex(int layer, int datatype) {
    if (layer < 0 || layer >= kRows || datatype < -1 || datatype >= kCellsPerRow - 1) return -1;
    return layer * kCellsPerRow + datatype + 1;
  }

  // The entry of the pair, or null.
  LayerStatus* Get(uint16_t layer, uint16_t datatype) const {
    int i = CellIndex(layer, datatype);
    if (i >= 0) return m_cells[i].load(std::memory_order_acquire);
    return GetOverflow(layer, datatype);
  }
  // The entry of the pair; when it has none, the one the factory makes (once).
  LayerStatus* GetOrCreate(uint16_t layer, uint16_t datatype, Factory make);
  // Stores the entry under its own layer and datatype; null is ignored. An
  // entry it replaces is not freed now (a painter may still hold it) but when
  // the table is cleared.
  void Set(LayerStatus* entry);
  // Frees every entry exactly once and empties the table.
  void Clear();
  // Number of pairs that have an entry.
  size_t Count() const;

 private:
  LayerStatus* GetOverflow(uint16_t layer, uint16_t datatype) const;
  void Retire(LayerStatus* old);

  std::unique_ptr<std::atomic<LayerStatus*>[]> m_cells;
  mutable std::mutex m_lock;  // guards the overflow map and the retired list
  std::map<LayerMapKey, LayerStatus*> m_overflow;
  std::vector<LayerStatus*> m_retired;
};
