/*
 * Keeps one attribute entry per layer/datatype pair. Pairs with a cell are read and created
 * through lock-free atomic cells, and all other pairs go through the overflow map under m_lock.
 * Set parks each entry it replaces in a retired list. Clear frees cells, overflow and retired
 * entries together, and the destructor calls it.
 */
#include "document/core/LayerTable.h"

#include <unordered_set>

CLayerTable::CLayerTable() : m_cells(new std::atomic<LayerStatus*>[kCells]) {
  // Relaxed stores are enough here because no other thread can reach the table before the
  // constructor returns.
  for (int i = 0; i < kCells; ++i) m_cells[i].store(nullptr, std::memory_order_relaxed);
}

CLayerTable::~CLayerTable() { Clear(); }

LayerStatus* CLayerTable::GetOverflow(uint16_t layer, uint16_t datatype) const {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_overflow.find(LayerMapKey(layer, datatype));
  return it == m_overflow.end() ? nullptr : it->second;
}

LayerStatus* CLayerTable::GetOrCreate(uint16_t layer, uint16_t datatype, Factory make) {
  // For example, layer 2 with datatype 5 uses cell 2*257+5+1 = 520, while layer 300 gets -1 and
  // goes to the overflow map.
  int i = CellIndex(layer, datatype);
  if (i >= 0) {
    LayerStatus* cur = m_cells[i].load(std::memory_order_acquire);
    if (cur) return cur;
    LayerStatus* made = make(layer, datatype);
    // If the exchange fails, cur is loaded with the entry the other thread stored, and that entry
    // is the one returned.
    if (m_cells[i].compare_exchange_strong(cur, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return made;
    }
    // Another thread stored its entry first: that one is the pair's entry.
    delete made;
    return cur;
  }
  std::lock_guard<std::mutex> hold(m_lock);
  LayerStatus*& slot = m_overflow[LayerMapKey(layer, datatype)];
  if (!slot) slot = make(layer, datatype);
  return slot;
}

void CLayerTable::Retire(LayerStatus* old) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_retired.push_back(old);
}

void CLayerTable::Set(LayerStatus* entry) {
  if (!entry) return;
  int i = CellIndex(entry->layer, entry->datatype);
  LayerStatus* old = nullptr;
  if (i >= 0) {
    old = m_cells[i].exchange(entry, std::memory_order_acq_rel);
  } else {
    std::lock_guard<std::mutex> hold(m_lock);
    LayerStatus*& slot = m_overflow[LayerMapKey(entry->layer, entry->datatype)];
    old = slot;
    slot = entry;
  }
  // Storing the entry that is already there retires nothing, so it cannot later stand in the
  // retired list beside itself.
  if (old && old != entry) Retire(old);
}

void CLayerTable::Clear() {
  // The same pointer can sit both in a cell and in the retired list, for example when it was set,
  // replaced and then set again. This set makes sure it is freed only once.
  std::unordered_set<LayerStatus*> freed;
  auto release = [&freed](LayerStatus* e) {
    if (e && freed.insert(e).second) {
      e->FreeOwned();
      delete e;
    }
  };
  for (int i = 0; i < kCells; ++i) release(m_cells[i].exchange(nullptr, std::memory_order_acq_rel));
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto& [key, e] : m_overflow) release(e);
  for (LayerStatus* e : m_retired) release(e);
  m_overflow.clear();
  m_retired.clear();
}

size_t CLayerTable::Count() const {
  size_t n = 0;
  for (int i = 0; i < kCells; ++i) n += m_cells[i].load(std::memory_order_acquire) != nullptr;
  std::lock_guard<std::mutex> hold(m_lock);
  return n + m_overflow.size();
}
