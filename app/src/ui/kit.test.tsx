// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Badge,
  Button,
  Checkbox,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuGroup,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Input,
  joinClasses,
  Label,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
  Textarea,
  Tooltip,
  TooltipContent,
  TooltipProvider,
  TooltipTrigger,
} from "./index";

const slots = () => new Set([...document.querySelectorAll("[data-slot]")].map((e) => e.getAttribute("data-slot")));

describe("UI kit", () => {
  afterEach(cleanup);

  it("joinClasses keeps the later of two conflicting utilities", () => {
    expect(joinClasses("h-8 px-2", false && "hidden", "h-10")).toBe("px-2 h-10");
    expect(joinClasses("p-2", { "p-4": true, underline: false })).toBe("p-4");
  });

  it("marks buttons with their slot, variant and size, also when rendering their child", () => {
    const { getByText } = render(
      <>
        <Button>Plain</Button>
        <Button variant="destructive" size="icon-sm">
          Danger
        </Button>
        <Button asChild variant="link" className="extra">
          <a href="#x">Link</a>
        </Button>
      </>,
    );
    const plain = getByText("Plain");
    expect([plain.tagName, plain.dataset.slot, plain.dataset.variant, plain.dataset.size]).toEqual(["BUTTON", "button", "default", "default"]);
    expect(getByText("Danger").dataset).toMatchObject({ variant: "destructive", size: "icon-sm" });
    const link = getByText("Link");
    expect([link.tagName, link.dataset.slot, link.dataset.variant]).toEqual(["A", "button", "link"]);
    expect(link.className).toContain("extra");
  });

  it("gives every element of the static components its slot", () => {
    render(
      <>
        <Badge variant="outline">b</Badge>
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>h</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            <TableRow>
              <TableCell>c</TableCell>
            </TableRow>
          </TableBody>
        </Table>
        <Input />
        <Label>l</Label>
        <Textarea />
        <Checkbox defaultChecked />
        <Tabs defaultValue="a">
          <TabsList>
            <TabsTrigger value="a">A</TabsTrigger>
          </TabsList>
          <TabsContent value="a">content</TabsContent>
        </Tabs>
      </>,
    );
    for (const slot of [
      "badge",
      "table-container",
      "table",
      "table-header",
      "table-body",
      "table-row",
      "table-head",
      "table-cell",
      "input",
      "label",
      "textarea",
      "checkbox",
      "checkbox-indicator",
      "tabs",
      "tabs-list",
      "tabs-trigger",
      "tabs-content",
    ]) {
      expect(slots(), slot).toContain(slot);
    }
  });

  it("gives every part of the pop-ups its slot", () => {
    render(
      <TooltipProvider>
        <Dialog defaultOpen>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>T</DialogTitle>
            </DialogHeader>
            <DialogFooter />
          </DialogContent>
        </Dialog>
        <AlertDialog defaultOpen>
          <AlertDialogContent>
            <AlertDialogHeader>
              <AlertDialogTitle>A</AlertDialogTitle>
              <AlertDialogDescription>D</AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel>Cancel</AlertDialogCancel>
              <AlertDialogAction>OK</AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
        <DropdownMenu defaultOpen>
          <DropdownMenuTrigger>Menu</DropdownMenuTrigger>
          <DropdownMenuContent>
            <DropdownMenuLabel inset>Label</DropdownMenuLabel>
            <DropdownMenuGroup>
              <DropdownMenuItem>One</DropdownMenuItem>
              <DropdownMenuItem variant="destructive">Delete</DropdownMenuItem>
            </DropdownMenuGroup>
            <DropdownMenuSeparator />
          </DropdownMenuContent>
        </DropdownMenu>
        <Tooltip defaultOpen>
          <TooltipTrigger>tip</TooltipTrigger>
          <TooltipContent>text</TooltipContent>
        </Tooltip>
        <Select defaultOpen defaultValue="a">
          <SelectTrigger size="sm">
            <SelectValue placeholder="Pick" />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="a">A</SelectItem>
          </SelectContent>
        </Select>
      </TooltipProvider>,
    );
    for (const slot of [
      "dialog-portal",
      "dialog-overlay",
      "dialog-content",
      "dialog-close",
      "dialog-header",
      "dialog-footer",
      "dialog-title",
      "alert-dialog-portal",
      "alert-dialog-overlay",
      "alert-dialog-content",
      "alert-dialog-header",
      "alert-dialog-footer",
      "alert-dialog-title",
      "alert-dialog-description",
      "dropdown-menu-trigger",
      "dropdown-menu-positioner",
      "dropdown-menu-content",
      "dropdown-menu-group",
      "dropdown-menu-item",
      "dropdown-menu-label",
      "dropdown-menu-separator",
      "tooltip-trigger",
      "tooltip-positioner",
      "tooltip-content",
      "tooltip-arrow",
      "select-trigger",
      "select-value",
      "select-positioner",
      "select-content",
      "select-item",
    ]) {
      expect(slots(), slot).toContain(slot);
    }
    expect(document.querySelector('[data-slot="dropdown-menu-item"][data-variant="destructive"]')).not.toBeNull();
    expect(document.querySelector('[data-slot="select-trigger"]')!.getAttribute("data-size")).toBe("sm");
  });
});
