#pragma once
// A shown object tree for the tests, and small readers of its state.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "controls/objtree/VSTObjTree.h"
#include "tests/support/CaptureSink.h"

class ObjTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCapturedReports();
    Tree = std::make_unique<TVSTObjTree>();
    Tree->resize(240, 300);
  }
  void TearDown() override { Tree.reset(); }

  TVSTZolmobjTreeBase* Vst() const { return Tree->VST(); }
  void Show() {
    Tree->show();
    QApplication::processEvents();
  }
  // Names of the items on the child nodes of Node (nullptr: the top level), in node order.
  std::vector<std::string> NodeNames(PVirtualNode Node = nullptr) const {
    std::vector<std::string> names;
    for (PVirtualNode child : (Node ? Node : Vst()->RootNode())->Children)
      names.push_back(child->Data ? child->Data->GetName() : std::string("<none>"));
    return names;
  }
  static std::vector<std::string> ChildNames(TVSTobjTreedataCls* Item) {
    std::vector<std::string> names;
    for (int i = 0; i < Item->CountChilds(); ++i)
      names.push_back(Item->ReadChildItems(i)->GetName());
    return names;
  }
  std::vector<std::string> KatNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Tree->CountKat(); ++i)
      names.push_back(Tree->Kats(i)->GetName());
    return names;
  }
  static bool Reported(const std::string& Text) {
    for (const std::string& t : CapturedTexts())
      if (t == Text) return true;
    return false;
  }

  std::unique_ptr<TVSTObjTree> Tree;
};
